// Every fixture that answers dialogs with the headless script ends with this check: the
// script was used up, every action reached a control that could take it, and no dialog
// or chooser closed unanswered unless the test said it would.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "platform/frontend/headless/headless.h"

inline void ExpectScriptFollowed() {
    for (const std::string& problem : headless::ScriptProblems()) ADD_FAILURE() << "dialog script: " << problem;
}

// The last dialog or file chooser that opened; when none did, the test fails and gets an
// empty record rather than reading past the end.
inline headless::DialogRecord LastDialog() {
    if (headless::Dialogs().empty()) {
        ADD_FAILURE() << "no dialog opened";
        return {};
    }
    return headless::Dialogs().back();
}
inline headless::FileChooserRecord LastFileChooser() {
    if (headless::FileChoosers().empty()) {
        ADD_FAILURE() << "no file chooser opened";
        return {};
    }
    return headless::FileChoosers().back();
}
