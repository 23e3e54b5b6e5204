/*
 * Connects the airport file reader to the main window's controls through a set of callbacks, so
 * the reader needs no knowledge of the control classes. The two range callbacks read and write the
 * shared atomic at the time of each call, not at installation.
 */
#include "shell/controlHooks.h"

#include "airportdata/apfReader.h"
#include "core/parameters.h"
#include "shell/autoRange.h"

std::atomic<int32_t> g_manualLateralRange{40};

namespace {

// The object's dynamic type picks the call; a setting of none of these four kinds is passed over
// silently.
void lf_showInControl(Parameter& setting)
{
    if (auto* checkBox = dynamic_cast<CheckBoxParameter*>(&setting)) checkBox->showCheck();
    else if (auto* intEdit = dynamic_cast<IntEditParameter*>(&setting)) intEdit->showInControl();
    else if (auto* floatEdit = dynamic_cast<FloatEditParameter*>(&setting)) floatEdit->showInControl();
    else if (auto* text = dynamic_cast<TextParameter*>(&setting)) text->showInControl();
}

void lf_enableControl(Parameter& setting, bool enabled)
{
    if (auto* control = dynamic_cast<ParameterControl*>(&setting)) control->enable(enabled);
}

} // namespace

void gf_installControlHooks()
{
    ApfControlHooks hooks;
    hooks.showInControl = lf_showInControl;
    hooks.enableControl = lf_enableControl;
    hooks.autoRange = gf_autoRange;
    hooks.manualLateralRange = [] { return g_manualLateralRange.load(); };
    hooks.setManualLateralRange = [](int32_t radius) { g_manualLateralRange = radius; };
    gf_setApfControlHooks(std::move(hooks));
}
