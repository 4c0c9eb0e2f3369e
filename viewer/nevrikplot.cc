// The viewer's main routine.
#include "forms.h"
#include "uMain.h"

int main() {
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
