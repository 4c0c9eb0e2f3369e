#pragma once
// The viewer's window: loads and draws the scene when created, ends on any typed character.
#include "forms.h"

class TForm1 : public TForm {
 public:
  TForm1();

  TImage* img;
  void FormCreate(TObject* Sender);
  void exit(TObject* Sender, char& Key);
};

extern TForm1* Form1;
