// The web backend's half in the page, called by forms-web.cc: a form's window as elements of the
// page (in Module.formsContainer, else the document's body), each image control's picture on a
// canvas of its own, the error box as a modal dialog, and the keys typed in the window.
mergeInto(LibraryManager.library, {
  $nevrikForms: {
    // Settles once every error box shown so far is dismissed; the window waits for it.
    boxes: null,
    window: null,
    client: null,
    canvases: [],
    made: 0,  // for the elements' ids

    element: function(tag, className, parent) {
      const element = document.createElement(tag);
      if (className) element.className = className;
      if (parent) parent.appendChild(element);
      return element;
    },

    container: function() {
      return Module['formsContainer'] || document.body;
    },

    id: function() {
      return 'nevrik-' + ++nevrikForms.made;
    },
  },

  nevrik_error_box__deps: ['$nevrikForms'],
  nevrik_error_box: function(text, title) {
    text = UTF8ToString(text);
    title = UTF8ToString(title);
    document.title = title;
    const shown = nevrikForms.boxes || Promise.resolve();
    nevrikForms.boxes = shown.then(() => new Promise(dismissed => {
      const f = nevrikForms;
      const box = f.element('dialog', 'nevrik-box', f.container());
      box.setAttribute('role', 'alertdialog');
      const caption = f.element('div', 'nevrik-caption', box);
      caption.id = f.id();
      caption.textContent = title;
      box.setAttribute('aria-labelledby', caption.id);
      const body = f.element('div', 'nevrik-box-body', box);
      // The stop icon: a red disc with a white cross.
      body.insertAdjacentHTML('beforeend',
          '<svg class="nevrik-stop" width="32" height="32" viewBox="0 0 32 32" ' +
          'aria-hidden="true"><circle cx="16" cy="16" r="15" fill="#d00"/>' +
          '<path d="M10 10L22 22M22 10L10 22" stroke="#fff" stroke-width="4" ' +
          'stroke-linecap="round"/></svg>');
      const message = f.element('p', 'nevrik-message', body);
      message.id = f.id();
      message.textContent = text;
      box.setAttribute('aria-describedby', message.id);
      const ok = f.element('button', 'nevrik-ok', f.element('div', 'nevrik-box-buttons', box));
      ok.type = 'button';
      ok.textContent = 'OK';
      ok.addEventListener('click', () => box.close());
      // Enter, Space and Escape dismiss it, wherever its focus is; other keys do nothing.
      box.addEventListener('keydown', event => {
        event.preventDefault();
        if (event.key === 'Enter' || event.key === ' ' || event.key === 'Escape') box.close();
      });
      box.addEventListener('close', () => {
        box.remove();
        dismissed();
      });
      box.showModal();
      ok.focus();
    }));
  },

  nevrik_window_create__deps: ['$nevrikForms'],
  nevrik_window_create: function(title, clientWidth, clientHeight) {
    const f = nevrikForms;
    title = UTF8ToString(title);
    document.title = title;
    f.window = f.element('section', 'nevrik-form', f.container());
    f.window.hidden = true;
    const caption = f.element('div', 'nevrik-caption', f.window);
    caption.id = f.id();
    caption.textContent = title;
    f.window.setAttribute('aria-labelledby', caption.id);
    f.client = f.element('div', 'nevrik-client', f.window);
    f.client.style.width = clientWidth + 'px';
    f.client.style.height = clientHeight + 'px';
    f.client.tabIndex = 0;
  },

  // A canvas of the picture's size shows it pixel for pixel, one CSS pixel each, crisp at any
  // device pixel ratio; until painted it is clear, and the window's background shows.
  nevrik_window_add_picture__deps: ['$nevrikForms'],
  nevrik_window_add_picture: function(left, top, width, height) {
    const canvas = nevrikForms.element('canvas', 'nevrik-picture', nevrikForms.client);
    canvas.width = width;
    canvas.height = height;
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', 'No picture');
    nevrikForms.canvases.push(canvas);
  },

  nevrik_window_paint__deps: ['$nevrikForms'],
  nevrik_window_paint: function(index, rgba, width, height, description) {
    const canvas = nevrikForms.canvases[index];
    const pixels = HEAPU8.slice(rgba, rgba + width * height * 4);
    canvas.getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(pixels.buffer), width, height), 0, 0);
    canvas.setAttribute('aria-label', UTF8ToString(description));
    canvas.dispatchEvent(new CustomEvent('nevrik-picture', {bubbles: true}));
  },

  // Shows the window once the error boxes are dismissed, with the keyboard's focus in it. A key
  // that types a character there raises the form's key-press event; other keys are left to the
  // browser.
  nevrik_window_show__deps: ['$nevrikForms', '$callUserCallback'],
  nevrik_window_show: function() {
    const f = nevrikForms;
    const shown = f.window;
    f.client.addEventListener('keydown', event => {
      const stack = stackSave();
      let typed;
      try {
        const modifiers = (event.ctrlKey ? 1 : 0) | (event.shiftKey ? 2 : 0) |
            (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0) |
            (event.getModifierState('AltGraph') ? 16 : 0);
        typed = _nevrik_typed_character(allocateUTF8OnStack(event.key),
                                        allocateUTF8OnStack(event.code), modifiers);
      } finally {
        stackRestore(stack);
      }
      if (typed < 0) return;
      event.preventDefault();
      callUserCallback(() => _nevrik_key_press(typed));
    });
    (f.boxes || Promise.resolve()).then(() => {
      shown.hidden = false;
      f.client.focus();
      shown.dispatchEvent(new CustomEvent('nevrik-shown', {bubbles: true}));
    });
  },

  nevrik_lower_after_first__deps: ['malloc'],
  nevrik_lower_after_first: function(name) {
    const characters = Array.from(UTF8ToString(name));
    const lowered = characters.slice(0, 1).join('') + characters.slice(1).join('').toLowerCase();
    const size = lengthBytesUTF8(lowered) + 1;
    const copy = _malloc(size);
    stringToUTF8(lowered, copy, size);
    return copy;
  },
});
