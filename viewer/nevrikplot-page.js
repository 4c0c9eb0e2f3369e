// The page around the viewer (nevrikplot.html), in the part a desktop's shell plays: it takes the
// scene from the page's address (?scene=, a file of the page's own site), the file picker or a
// dropped file, puts its bytes into the program's file system and starts the program, a fresh
// instance for each scene, with the page's own path as the program path and the scene's file
// name as its argument. So the core reads the file, and the title and the error texts come, as
// on the desktop: a scene the server does not have (404) is not written, and the program says
// "File not found.". What the program never sees (a failed fetch, another site's address) the
// page says itself.
(() => {
  const forms = document.getElementById('forms');
  const status = document.getElementById('status');
  const open = document.getElementById('open');
  const picker = document.getElementById('picker');
  const save = document.getElementById('save');
  const programUrl = new URL('nevrikplot.wasm', document.currentScript.src);
  let programPath = location.pathname;
  try {
    programPath = decodeURIComponent(programPath);
  } catch (malformed) {
    // kept as written
  }
  let compiled = null;  // the program, compiled once for every run
  let current = 0;      // the run whose window the page shows
  let sceneName = '';

  function say(text, note) {
    status.textContent = text;
    status.className = note ? 'note' : '';
  }

  function compile() {
    compiled = compiled || fetch(programUrl, {mode: 'same-origin'})
        .then(response => {
          if (!response.ok) throw new Error(`the server answered ${response.status}`);
          return response.arrayBuffer();
        })
        .then(bytes => WebAssembly.compile(bytes));
    compiled.catch(() => { compiled = null; });
    return compiled;
  }

  // Runs the program on the scene file `name`, holding `bytes` (none: the file does not exist).
  async function start(name, bytes) {
    const run = ++current;
    forms.replaceChildren();
    save.disabled = true;
    say('');
    let program;
    try {
      program = await compile();
    } catch (failure) {
      say(`The viewer's program (${programUrl.pathname}) could not be loaded: ` +
          `${failure.message}. Serve this folder with a web server (python3 -m http.server in ` +
          'it) and open the page from there.');
      return;
    }
    if (run !== current) return;  // another scene came meanwhile
    sceneName = name;
    Nevrikplot({
      thisProgram: programPath,
      arguments: [name],
      formsContainer: forms,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(program, imports).then(instance => receive(instance, program));
        return {};
      },
      preRun: [module => {
        performance.mark('nevrik-run');
        module.FS.mkdir('/scenes');
        module.FS.chdir('/scenes');
        try {
          if (bytes) module.FS.writeFile(name, bytes);
        } catch (unwritable) {
          // a name the file system cannot hold (a "/" in it): the program says what opening
          // it gives
        }
      }],
      // The program has ended: its window goes, as a process's windows do.
      quit: (code, thrown) => {
        if (run === current) {
          forms.replaceChildren();
          save.disabled = true;
          say('The viewer has ended. Open another scene with the button above, or drop a file ' +
              'on this page.', true);
          open.focus();
        }
        throw thrown;
      },
    });
  }

  async function fetchScene(address) {
    if (location.protocol === 'file:') {
      say(`A page opened from a file cannot fetch ${address}: open the scene file with the ` +
          'button above, or serve this folder with a web server (python3 -m http.server in it).');
      return;
    }
    let url;
    try {
      url = new URL(address, location.href);
    } catch (notAnAddress) {
      say(`"${address}" is not a web address.`);
      return;
    }
    if (url.origin !== location.origin) {
      say(`The scene ${address} is not on this page's own site (${location.origin}): the page ` +
          'fetches nothing from other sites. Download it and open it with the button above.');
      return;
    }
    const segments = url.pathname.split('/');
    let name = segments[segments.length - 1];
    try {
      name = decodeURIComponent(name);
    } catch (malformed) {
      // kept as written
    }
    let bytes = null;
    try {
      // Same-origin mode: a redirection to another site fails too.
      const response = await fetch(url, {mode: 'same-origin', cache: 'no-cache'});
      if (response.ok) {
        bytes = new Uint8Array(await response.arrayBuffer());
      } else if (response.status !== 404 && response.status !== 410) {
        say(`The scene ${address} could not be fetched: the server answered ${response.status}` +
            `${response.statusText ? ' ' + response.statusText : ''}.`);
        return;
      }
    } catch (failure) {
      say(`The scene ${address} could not be fetched: the network request failed ` +
          `(${failure.message}).`);
      return;
    }
    start(name, bytes);
  }

  async function startFile(file) {
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (failure) {
      say(`${file.name} could not be read: ${failure.message}.`);
      return;
    }
    start(file.name, bytes);
  }

  open.addEventListener('click', () => picker.click());
  picker.addEventListener('change', () => {
    if (picker.files.length > 0) startFile(picker.files[0]);
    picker.value = '';
  });
  document.addEventListener('dragover', event => {
    if (!event.dataTransfer.types.includes('Files')) return;
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', event => {
    document.body.classList.remove('dragging');
    if (event.dataTransfer.files.length === 0) return;
    event.preventDefault();
    startFile(event.dataTransfer.files[0]);
  });

  // Marks for bench/web_startup.sh: the program started, its picture drawn, and the window on
  // the screen (the frame after the one that shows it).
  forms.addEventListener('nevrik-picture', () => {
    performance.mark('nevrik-picture');
    save.disabled = false;
  });
  forms.addEventListener('nevrik-shown', () => requestAnimationFrame(
      () => requestAnimationFrame(() => performance.mark('nevrik-shown'))));
  // The picture's own pixels, named after the scene file: sample.in gives sample.png.
  save.addEventListener('click', () => {
    const canvas = forms.querySelector('canvas');
    if (!canvas) return;
    canvas.toBlob(png => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(png);
      const dot = sceneName.lastIndexOf('.');
      link.download = (dot > 0 ? sceneName.slice(0, dot) : sceneName) + '.png';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }, 'image/png');
  });

  compile().catch(() => {});  // while the scene comes; start() says what went wrong
  const scene = new URLSearchParams(location.search).get('scene');
  if (scene !== null) {
    fetchScene(scene);
  } else {
    say('Choose a scene file with the button above, or drop one on this page: a page has no ' +
        'folder of its own to read nevrik.in from.', true);
  }
})();
