// The main window's controls of the parameter objects. Created on the GUI thread while the
// main window handles WM_CREATE; shown from the GUI thread and the start-up thread (the
// window layer queues what another thread sets).
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/parameters.h"
#include "core/textFileStrings.h"
#include "core/utf.h"

namespace {

constexpr int32_t checkBoxSize = 12;
constexpr int32_t editHeight = 16;
constexpr int32_t buttonHeight = 20;

}  // namespace

void ParameterControl::createEditControl(platform::Hwnd parent, int32_t x, int32_t width, platform::WndProc procedure)
{
    hwnd = platform::createEdit(parent, controlId, platform::Rect{x, rowY, x + width, rowY + editHeight});
    if (!hwnd)
        return;
    savedWndProc = platform::setWindowProc(hwnd, procedure);
    platform::enableWindow(hwnd, false);
}

void ParameterControl::enable(bool enabled) const
{
    if (hwnd)
        platform::enableWindow(hwnd, enabled);
}

void ParameterControl::showText(const std::string& text) const
{
    if (!hwnd)
        return;
    try {
        // The system takes UTF-16: a text that does not convert leaves the control as it is.
        (void)gf_utf8ToUtf16(text);
    } catch (const std::exception& error) {
        gf_log(error.what());
        return;
    }
    platform::setWindowText(hwnd, text);
    gf_invalidatePanel(g_optionPanel);
}

void CheckBoxParameter::createControl(platform::Hwnd parent, int32_t x)
{
    hwnd = platform::createCheckBox(parent, controlId,
                                    platform::Rect{x, rowY + 2, x + checkBoxSize, rowY + 2 + checkBoxSize});
    if (!hwnd)
        return;
    platform::setCheck(hwnd, current);
    platform::enableWindow(hwnd, true);
}

void CheckBoxParameter::showCheck() const
{
    if (hwnd)
        platform::setCheck(hwnd, current);
}

void IntEditParameter::showInControl() const
{
    showText(qel::format("{}", current.load()));
}

void FloatEditParameter::showInControl() const
{
    showText(gf_floatText(current));
}

void TextParameter::showInControl() const
{
    showText(current.get());
}

void gf_clearControlText(uint16_t controlId)
{
    if (platform::Hwnd control = platform::controlById(MainWindow::mainHwnd.load(), controlId))
        platform::setWindowText(control, "");
}

void PushButton::createControl(platform::Hwnd parent, int32_t x, int32_t width)
{
    // A caption that cannot be converted raises, as the system call would refuse it.
    (void)gf_utf8ToUtf16(name);
    hwnd = platform::createPushButton(parent, controlId, name, platform::Rect{x, rowY, x + width, rowY + buttonHeight});
    if (hwnd)
        platform::enableWindow(hwnd, false);
}
