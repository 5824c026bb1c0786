// Layout that follows content: text heights, text controls fitted to their text, and
// check boxes standing on a group box's label.
#include <string>
#include <vector>

#include "ui_fixture.h"

using namespace ui;

namespace {

// Dialog item ids: the first three are the controls of the "FIT" template, the last two those of
// the "GROUP" template built in the header test.
enum { kText = 10, kBeside = 11, kButton = 12, kBox = 20, kCheck = 21 };

class LayoutTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The read-only multi-line field starts 40 high, the "Beside" button stands to its right
        // at the same top, and the default button lies below it at 55, so a change in the field's
        // height can be seen both below it and beside it.
        RegisterDialogTemplate({"FIT", "Fit", 0, 0, 160, 80, {
            {ControlKind::Edit, kText, "", 5, 5, 90, 40, StyleReadOnly | StyleMultiLine},
            {ControlKind::PushButton, kBeside, "Beside", 100, 5, 50, 14, 0},
            {ControlKind::DefPushButton, kButton, "OK", 25, 55, 50, 14, 0},
        }});
    }
    // Creation is only checked with EXPECT, so a failed dialog still comes back as 0 and the calls
    // on it that follow go on.
    Window Open(const std::string& text) {
        Window d = CreateDialog("FIT", 0, nullptr);
        EXPECT_NE(d, 0u);
        SetDlgItemText(d, kText, text);
        return d;
    }
    // Rectangles come back in screen coordinates, so the tests compare offsets from the dialog's
    // top rather than raw values.
    Rect At(Window d, int id) { return GetWindowRect(GetDlgItem(d, id)); }
};

struct HeightCase {
    const char* name;
    std::string text;
    int lines;
};

// Without a front end that measures, a 100-pixel field holds 15 cells a line.
TEST_F(LayoutTest, TextHeightEstimateWrapsAtBlanksInCells) {
    // Traces at 15 cells: "one two three" fills 13 cells and "four" would pass 15, so it opens
    // line two; 30 x's cut into 15 + 15 and 31 into 15 + 15 + 1; "ab " leaves too little room for
    // 20 x's, so they start a new line and are cut into 15 + 5, giving 3 lines.
    const std::vector<HeightCase> cases = {
        {"empty text takes a line", "", 1},
        {"a word", "abc", 1},
        {"a final line end opens no line", "abc\r\n", 1},
        {"line ends", "abc\r\ndef\r\nghi", 3},
        {"empty lines count", "\n\n", 2},
        {"words move whole", "one two three four", 2},
        {"fifteen cells fit", "one two three f", 1},
        {"a long word is cut", std::string(30, 'x'), 2},
        {"one cell more", std::string(31, 'x'), 3},
        {"a long word after a short one", "ab " + std::string(20, 'x'), 3},
    };
    // The estimate is lines × 13 + 8 pixels, so one line is 21 and three lines are 47.
    for (const HeightCase& c : cases) EXPECT_EQ(TextHeight(c.text, 100), c.lines * 13 + 8) << c.name;
}

TEST_F(LayoutTest, TextHeightAsksTheFrontEndFirst) {
    // Copies the headless front end, so only text_height differs from it.
    FrontEnd fe = *CurrentFrontEnd();
    fe.text_height = [](const std::string& text, int width) { return int(text.size()) + width; };
    SetFrontEnd(&fe);
    // 4 characters plus width 50 gives 54, which shows the front end's answer is used as it is,
    // with no padding added.
    EXPECT_EQ(TextHeight("abcd", 50), 54);
    // A front end that cannot measure leaves it to the estimate.
    fe.text_height = [](const std::string&, int) { return -1; };
    // fe is still the installed front end, and its measure now answers -1, so the one-line
    // estimate of 21 is used.
    EXPECT_EQ(TextHeight("abcd", 50), 21);
    // Puts the headless front end back in place of the local copy fe.
    headless::Install();
}

TEST_F(LayoutTest, ShortTextShrinksTheFieldAndWhatLiesBelowMovesUp) {
    Window d = Open("Short");
    const Rect dialog = GetWindowRect(d), text = At(d, kText), beside = At(d, kBeside), button = At(d, kButton);
    FitTextControl(d, kText);

    const Rect t = At(d, kText), b = At(d, kButton), now = GetWindowRect(d);
    // The fitted height is exactly what TextHeight gives for the field's current width.
    EXPECT_EQ(t.Height(), TextHeight("Short", text.Width()));
    EXPECT_LT(t.Height(), text.Height());
    // The field keeps its offset from the dialog's top, so the whole shrink is taken from below
    // it.
    EXPECT_EQ(t.top - now.top, text.top - dialog.top);
    EXPECT_EQ(t.Width(), text.Width());
    // The button keeps its distance from the text and from the bottom edge.
    EXPECT_EQ(b.top - t.bottom, button.top - text.bottom);
    EXPECT_EQ(now.bottom - b.bottom, dialog.bottom - button.bottom);
    EXPECT_EQ(b.Height(), button.Height());
    // What stands beside the text stays where it was in the dialog.
    EXPECT_EQ(At(d, kBeside).top - now.top, beside.top - dialog.top);
    // The dialog keeps its width and its centre.
    EXPECT_EQ(now.left, dialog.left);
    EXPECT_EQ(now.Width(), dialog.Width());
    // The dialog loses height on both sides around its middle, and an odd shrink can split
    // unevenly, so the centre may shift by up to one pixel.
    EXPECT_NEAR((now.top + now.bottom) / 2.0, (dialog.top + dialog.bottom) / 2.0, 1.0);
}

TEST_F(LayoutTest, LongTextKeepsTheTemplateSizeAndRefittingGrowsBack) {
    Window d = Open(std::string(400, 'x'));
    const Rect dialog = GetWindowRect(d), text = At(d, kText), button = At(d, kButton);
    FitTextControl(d, kText);
    // The estimate for 400 characters is above the template height, and the field is held at that
    // height, so the button and the dialog do not move either.
    EXPECT_EQ(At(d, kText).Height(), text.Height());
    EXPECT_EQ(At(d, kButton).top, button.top);
    EXPECT_EQ(GetWindowRect(d).Height(), dialog.Height());

    // Short first, then three lines: the field grows again, up to its template's height.
    SetDlgItemText(d, kText, "a");
    // Fitting to one line shrinks everything first, so the three-line fit that follows has to grow
    // the field and the dialog back.
    FitTextControl(d, kText);
    SetDlgItemText(d, kText, "a\nb\nc");
    FitTextControl(d, kText);
    const Rect t = At(d, kText), b = At(d, kButton);
    EXPECT_EQ(t.Height(), 3 * 13 + 8);
    EXPECT_EQ(b.top - t.bottom, button.top - text.bottom);
    // The dialog is smaller than the template by exactly what the field still lacks of its
    // template height.
    EXPECT_EQ(GetWindowRect(d).Height(), dialog.Height() - (text.Height() - t.Height()));
}

TEST_F(LayoutTest, FittingAnUnknownControlChangesNothing) {
    Window d = Open("Short");
    const Rect dialog = GetWindowRect(d);
    // An id with no control and a null dialog are both ignored and move nothing.
    FitTextControl(d, 999);
    FitTextControl(0, kText);
    EXPECT_EQ(GetWindowRect(d).top, dialog.top);
    EXPECT_EQ(GetWindowRect(d).bottom, dialog.bottom);
}

struct HeaderCase {
    const char* name;
    ControlKind kind;
    std::string text;
    int x, y;
    bool header;
};

// Against a group box at 6,24 labelled " Use Settings", only a plain or auto check box with no
// text of its own counts as the header, and only when it stands at the label's start on the top
// edge: x 12 with y 24 or 22 passes, while y 40, x 2, x 60 and a radio button do not.
TEST_F(LayoutTest, CheckBoxOnAGroupLabelHeadsTheGroup) {
    const std::vector<HeaderCase> cases = {
        {"empty check box on the label", ControlKind::AutoCheckBox, "", 12, 24, true},
        {"plain check box", ControlKind::CheckBox, "", 12, 24, true},
        {"a little above the edge", ControlKind::AutoCheckBox, "", 12, 22, true},
        {"a check box with its own text", ControlKind::AutoCheckBox, "Tick", 12, 24, false},
        {"inside the group", ControlKind::AutoCheckBox, "", 12, 40, false},
        {"left of the group", ControlKind::AutoCheckBox, "", 2, 24, false},
        {"far along the edge", ControlKind::AutoCheckBox, "", 60, 24, false},
        {"a radio button", ControlKind::AutoRadioButton, "", 12, 24, false},
    };
    for (const HeaderCase& c : cases) {
        // The template under "GROUP" is registered again in each round, replacing the previous
        // one, so every dialog holds only that round's check control.
        RegisterDialogTemplate({"GROUP", "", 0, 0, 220, 140, {
            {ControlKind::GroupBox, kBox, " Use Settings", 6, 24, 200, 100, 0},
            {c.kind, kCheck, c.text, c.x, c.y, 10, 10, 0},
        }});
        Window d = CreateDialog("GROUP", 0, nullptr);
        ASSERT_NE(d, 0u);
        // GroupBoxHeader gives the header's window handle or 0.
        EXPECT_EQ(GroupBoxHeader(GetDlgItem(d, kBox)), c.header ? GetDlgItem(d, kCheck) : 0u) << c.name;
        // Only group boxes have headers.
        EXPECT_EQ(GroupBoxHeader(GetDlgItem(d, kCheck)), 0u) << c.name;
        // The dialog is destroyed so that dialogs from earlier rounds do not pile up.
        DestroyWindow(d);
    }
}

}  // namespace
