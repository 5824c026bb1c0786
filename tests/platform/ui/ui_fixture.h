// Every ui test starts from an empty ui layer with the headless front end.
#pragma once
#include <gtest/gtest.h>

#include "platform/frontend/headless/headless.h"
#include "platform/ui/ui.h"
#include "support/script_check.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResetAll();
        headless::Install();
    }
    void TearDown() override {
        ExpectScriptFollowed();
        ui::ResetAll();
        ui::SetFrontEnd(nullptr);
    }
};
