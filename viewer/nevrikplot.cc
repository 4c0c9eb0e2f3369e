// The viewer's main routine.
#include "command_line.h"
#include "forms.h"
#include "uMain.h"

int main(int argc, char** argv) {
  KeepMainArguments(argc, argv);
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
