#pragma once
// The viewer's window: loads and draws the scene when created, ends on any typed character.
#include <memory>

#include "forms.h"
#include "scene_file.h"

class TForm1 : public TForm {
 public:
  TForm1();

  TImage* img;
  // The scene file, open from FormCreate to the end of the process, so that no one writes it.
  std::unique_ptr<SceneFile> sceneFile;
  void FormCreate(TObject* Sender);
  void exit(TObject* Sender, char& Key);
};

extern TForm1* Form1;
