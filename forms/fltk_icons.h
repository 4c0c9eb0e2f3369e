#pragma once
// The program's icon for the FLTK backend's windows, in the sizes a window manager picks from:
// the desktop's pictures (desktop/icons), which make_fltk_icons turns into this data when the
// program is built, so that the program needs no file for it.
struct IconPicture {
  int size;                   // its width and height
  const unsigned char* rgba;  // size * size pixels, row by row, each red, green, blue, alpha
};
extern const IconPicture kProgramIcon[];
extern const int kProgramIconSizes;
