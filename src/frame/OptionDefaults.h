#pragma once
#include <QString>
#include <vector>

class Cfg;

// The options the options window keeps, with the values its controls start with. The options
// window is the first reader of these keys, so their defaults are the ones cached for the run.
struct OptionDefault
{
    enum Kind { Boolean, Text, ItemIndex, Integer };
    const char *name;
    Kind kind;
    const char *design;
};

const std::vector<OptionDefault> &optionDefaults();
// Reads every option once with its design value as the default, as the options window does
// when it is created. Nothing is written.
void primeOptionDefaults(Cfg &cfg);
