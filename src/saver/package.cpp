#include "saver/saver.h"

#include "app/helpers.h"

// Package playback is not built yet: say so instead of playing nothing silently.
int ExtractPackage(const std::string& package_path, const std::string&, int) {
    ShowMessage(0, "Can not play the package %s: this version cannot read packages yet.",
                package_path.c_str());
    return 0;
}
