#include "uMain.h"

#include <cstdlib>

#include "command_line.h"
#include "drawing.h"
#include "loader.h"
#include "scene.h"

TForm1* Form1 = nullptr;

namespace {
// Lives for the whole process; static so that its tables start zeroed and are never allocated.
Scene scene;
}  // namespace

TForm1::TForm1() {
  Left = 192;
  Top = 114;
  Width = 522;
  Height = 547;
  Caption = "Form1";
  KeyPreview = true;
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnKeyPress = [this](TObject* Sender, char& Key) { exit(Sender, Key); };
  img = new TImage(this, 8, 8, kPictureWidth, kPictureHeight);
}

void TForm1::FormCreate(TObject*) {
  sceneFile = LoadScene(ChooseFileName(ProcessCommandLine()), scene);
  DrawScene(scene, *img);
}

void TForm1::exit(TObject*, char&) { std::exit(0); }
