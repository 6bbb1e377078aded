#pragma once

// The main window's grid colours, as result and table grids draw their rows: when
// `needcolorize`, rows alternate between `first` and `last`, and `selected` marks the chosen
// row. Colours are 0x00BBGGRR.
struct GridColors
{
    bool needcolorize = false;
    int first = 16777215;
    int last = 15793151;
    int selected = 15780518;
};
