#pragma once
// Every user setting is one process-wide object of these classes (settings.h lists them). Code
// that needs a setting names the object and reads `current`; there is no lookup by name.
// Numbers and flags are atomic, because the GUI thread, the start-up thread, the SimConnect
// thread and the readers all read them while others write; texts are copied under a lock.
#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/format.h"
#include "platform/window.h"

// A text value that several threads read and write: every access copies under the lock, so
// a reader never sees half a text.
class LockedText {
public:
    explicit LockedText(std::string value = {});
    LockedText(const LockedText&) = delete;
    LockedText& operator=(const LockedText&) = delete;

    std::string get() const;
    operator std::string() const { return get(); }
    LockedText& operator=(std::string value);
    bool empty() const;
    friend bool operator==(const LockedText& text, std::string_view other);

private:
    mutable std::mutex m_mutex;
    std::string m_value;
};

template <>
struct fmt::formatter<LockedText> : fmt::formatter<std::string> {
    template <typename Context>
    auto format(const LockedText& text, Context& context) const
    {
        return fmt::formatter<std::string>::format(text.get(), context);
    }
};

class Parameter {
public:
    explicit Parameter(std::string name);
    virtual ~Parameter();
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    // The key in parameters.xml; a push button's caption.
    const std::string name;
};

class BoolParameter : public Parameter {
public:
    BoolParameter(std::string name, bool defaultValue);

    const bool defaultValue;
    std::atomic<bool> current;

    // Sets `current` from the document's element (true when its value starts with 1, T, t, Y
    // or y), or to the default when there is none; logs "{}={}"; returns whether it was found.
    bool read(const pugi::xml_document& document);
    // Appends the element with the default to a new document's "parameters", sets `current`
    // to the default and logs.
    void addDefault(pugi::xml_node parameters);
    // Writes `current` into parameters.xml at once (one complete load-change-save).
    void save() const;
    // "{}={}" with "true" or "false".
    void log() const;
    std::string valueText() const;
};

class IntParameter : public Parameter {
public:
    IntParameter(std::string name, int32_t defaultValue, int32_t minimum, int32_t maximum);

    const int32_t defaultValue;
    const int32_t minimum;
    const int32_t maximum;
    std::atomic<int32_t> current;

    // The value clamped to [minimum, maximum].
    int32_t clamp(int64_t value) const;
    // As BoolParameter::read; the value is clamped. `log` false reads silently.
    bool read(const pugi::xml_document& document, bool log = true);
    void addDefault(pugi::xml_node parameters);
    void save() const;
    void log() const;
    std::string valueText() const;
};

class FloatParameter : public Parameter {
public:
    FloatParameter(std::string name, float defaultValue, float minimum, float maximum);

    const float defaultValue;
    const float minimum;
    const float maximum;
    std::atomic<float> current;
};

class StringParameter : public Parameter {
public:
    StringParameter(std::string name, std::string defaultValue);

    const std::string defaultValue;
    LockedText current;

    // A copy of `current`.
    std::string get() const;
    // `current` becomes the value and is saved before this returns (also when unchanged).
    void set(std::string value);

    bool read(const pugi::xml_document& document);
    // As read, but logs only a non-empty value (the livery folders).
    bool readFolder(const pugi::xml_document& document);
    void addDefault(pugi::xml_node parameters);
    void save() const;
    // Removes the setting's element from parameters.xml; true when there was one.
    bool remove() const;
    void log() const;
};

// The second base of every setting that owns a control on the main window.
class ParameterControl {
public:
    ParameterControl(uint16_t controlId, int32_t rowY);
    virtual ~ParameterControl();
    ParameterControl(const ParameterControl&) = delete;
    ParameterControl& operator=(const ParameterControl&) = delete;

    // The Win32 control identifier, also the one WM_COMMAND reports.
    const uint16_t controlId;
    // The y in client pixels of the row the control and its caption stand on.
    const int32_t rowY;
    // Null until the main window creates the control (and when that failed); every operation
    // on a null control does nothing.
    platform::Hwnd hwnd = nullptr;
    // The edit field's own procedure, replaced by the main window's; its edit procedures pass
    // what they do not handle on to it. Null for check boxes and push buttons.
    platform::WndProc savedWndProc = nullptr;

    // A one-line edit field 16 high at (x, rowY), empty and disabled, with `procedure` in
    // place of its own (kept in savedWndProc).
    void createEditControl(platform::Hwnd parent, int32_t x, int32_t width, platform::WndProc procedure);
    // Enables or disables the control.
    void enable(bool enabled) const;
    // Puts a text into the control and repaints the option panel.
    void showText(const std::string& text) const;
};

class CheckBoxParameter : public BoolParameter, public ParameterControl {
public:
    CheckBoxParameter(std::string name, bool defaultValue, uint16_t controlId, int32_t rowY);

    // A 12 x 12 check box at (x, rowY + 2), checked from `current`, enabled. It has no text:
    // the main window draws the caption at x + 20. It does not toggle by itself.
    void createControl(platform::Hwnd parent, int32_t x);
    // The check state from `current`.
    void showCheck() const;
};

class IntEditParameter : public IntParameter, public ParameterControl {
public:
    IntEditParameter(std::string name, int32_t defaultValue, int32_t minimum, int32_t maximum,
                     uint16_t controlId, int32_t rowY);

    // "{}" of `current` into the field.
    void showInControl() const;
};

class FloatEditParameter : public FloatParameter, public ParameterControl {
public:
    FloatEditParameter(std::string name, float defaultValue, float minimum, float maximum,
                       uint16_t controlId, int32_t rowY);

    // `current` as gf_floatText shows it ("24", "0.5").
    void showInControl() const;
};

class TextParameter : public StringParameter, public ParameterControl {
public:
    TextParameter(std::string name, std::string defaultValue, uint16_t controlId, int32_t rowY);

    void showInControl() const;
};

// Empties the text of the main window's control with this id; repaints nothing. A control that
// does not exist (no window yet) is left alone.
void gf_clearControlText(uint16_t controlId);

// Carries no value and is never kept in parameters.xml; `name` is its caption.
class PushButton : public Parameter, public ParameterControl {
public:
    PushButton(std::string name, uint16_t controlId, int32_t rowY);

    // A push button 20 high at (x, rowY) with `name` as caption, disabled until the start-up
    // finds it usable.
    void createControl(platform::Hwnd parent, int32_t x, int32_t width);
};
