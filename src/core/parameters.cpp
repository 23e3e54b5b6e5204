/*
 * Implements the settings objects: each holds a default and a current value, and moves the latter
 * between memory, the XML document and the log. At start-up a value comes either from read, which
 * falls back to the default when the element is missing, or from addDefault for a new document.
 * Later changes are made in `current` and written out by save. Text values sit in LockedText,
 * which locks around each access; numbers and flags are atomics.
 */
#include "core/parameters.h"

#include <algorithm>

#include "core/log.h"
#include "core/parametersXml.h"
#include "core/xml.h"

LockedText::LockedText(std::string value) : m_value(std::move(value)) {}

std::string LockedText::get() const
{
    std::lock_guard lock(m_mutex);
    return m_value;
}

LockedText& LockedText::operator=(std::string value)
{
    // The caller's text was already copied into `value`, so only a move happens under the lock.
    std::lock_guard lock(m_mutex);
    m_value = std::move(value);
    return *this;
}

bool LockedText::empty() const
{
    std::lock_guard lock(m_mutex);
    return m_value.empty();
}

bool operator==(const LockedText& text, std::string_view other)
{
    // Compares in place under the lock, without the copy that get() would make.
    std::lock_guard lock(text.m_mutex);
    return text.m_value == other;
}

Parameter::Parameter(std::string name) : name(std::move(name)) {}
Parameter::~Parameter() = default;

BoolParameter::BoolParameter(std::string name, bool defaultValue)
    : Parameter(std::move(name)), defaultValue(defaultValue), current(defaultValue)
{
}

// The default is stored without clamping, here and in read and addDefault, so it must itself lie
// in [minimum, maximum].
IntParameter::IntParameter(std::string name, int32_t defaultValue, int32_t minimum, int32_t maximum)
    : Parameter(std::move(name)), defaultValue(defaultValue), minimum(minimum), maximum(maximum),
      current(defaultValue)
{
}

FloatParameter::FloatParameter(std::string name, float defaultValue, float minimum, float maximum)
    : Parameter(std::move(name)), defaultValue(defaultValue), minimum(minimum), maximum(maximum),
      current(defaultValue)
{
}

// Inside the initializers `defaultValue` means the argument. It is copied, not moved, because it
// is needed twice: a move into the member would leave `current` empty.
StringParameter::StringParameter(std::string name, std::string defaultValue)
    : Parameter(std::move(name)), defaultValue(defaultValue), current(defaultValue)
{
}

ParameterControl::ParameterControl(uint16_t controlId, int32_t rowY) : controlId(controlId), rowY(rowY) {}
ParameterControl::~ParameterControl() = default;

CheckBoxParameter::CheckBoxParameter(std::string name, bool defaultValue, uint16_t controlId, int32_t rowY)
    : BoolParameter(std::move(name), defaultValue), ParameterControl(controlId, rowY)
{
}

IntEditParameter::IntEditParameter(std::string name, int32_t defaultValue, int32_t minimum, int32_t maximum,
                                   uint16_t controlId, int32_t rowY)
    : IntParameter(std::move(name), defaultValue, minimum, maximum), ParameterControl(controlId, rowY)
{
}

FloatEditParameter::FloatEditParameter(std::string name, float defaultValue, float minimum, float maximum,
                                       uint16_t controlId, int32_t rowY)
    : FloatParameter(std::move(name), defaultValue, minimum, maximum), ParameterControl(controlId, rowY)
{
}

TextParameter::TextParameter(std::string name, std::string defaultValue, uint16_t controlId, int32_t rowY)
    : StringParameter(std::move(name), std::move(defaultValue)), ParameterControl(controlId, rowY)
{
}

PushButton::PushButton(std::string name, uint16_t controlId, int32_t rowY)
    : Parameter(std::move(name)), ParameterControl(controlId, rowY)
{
}

int32_t IntParameter::clamp(int64_t value) const
{
    // Clamping in 64 bits before narrowing keeps large values from wrapping: with a range of 0 to
    // 100, 5000000000 becomes 100. The minimum must not exceed the maximum.
    return static_cast<int32_t>(std::clamp<int64_t>(value, minimum, maximum));
}

namespace {

void lf_logAddFailure(const std::string& key, const std::string& value)
{
    // Carries the warning prefix but goes through gf_log, so it is not flushed at once.
    gf_log(qel::format("{}adding init xml parameter {} with {} failed!", g_warningPrefix, key, value));
}

}  // namespace

std::string BoolParameter::valueText() const
{
    return current ? "true" : "false";
}

void BoolParameter::log() const
{
    gf_log(qel::format("{}={}", name, valueText()));
}

bool BoolParameter::read(const pugi::xml_document& document)
{
    const pugi::xml_node node = gf_findParameter(document, name);
    current = node ? gf_attributeAsBool(node, "value") : defaultValue;
    log();
    return static_cast<bool>(node);
}

void BoolParameter::addDefault(pugi::xml_node parameters)
{
    // Set before the append, since valueText() in the failure message reads `current`. If the
    // append fails, the setting still works with its default in memory.
    current = defaultValue;
    if (!gf_appendBoolParameter(parameters, name, defaultValue))
        lf_logAddFailure(name, valueText());
    log();
}

void BoolParameter::save() const
{
    // The lambda reads `current` when it is called, not when it is built, so the text is taken as
    // late as possible.
    lf_saveParameterValue(name, [this] { return valueText(); });
}

std::string IntParameter::valueText() const
{
    return qel::format("{}", current.load());
}

void IntParameter::log() const
{
    gf_log(qel::format("{}={}", name, current.load()));
}

// An out-of-range value still counts as found: with a range of 0 to 100, a stored "250" sets 100
// and returns true. The document is not corrected.
bool IntParameter::read(const pugi::xml_document& document, bool logIt)
{
    const pugi::xml_node node = gf_findParameter(document, name);
    // The library's conversion: blanks, a sign, decimal or 0x digits, saturated at the 32-bit
    // limits, 0 for no digits or no attribute.
    current = node ? clamp(node.attribute("value").as_int(0)) : defaultValue;
    if (logIt)
        log();
    return static_cast<bool>(node);
}

void IntParameter::addDefault(pugi::xml_node parameters)
{
    current = defaultValue;
    if (!gf_appendIntParameter(parameters, name, defaultValue))
        lf_logAddFailure(name, valueText());
    log();
}

void IntParameter::save() const
{
    lf_saveParameterValue(name, [this] { return valueText(); });
}

std::string StringParameter::get() const
{
    return current.get();
}

void StringParameter::set(std::string value)
{
    // Must precede save(), which takes the text from `current` and not from an argument.
    current = std::move(value);
    save();
}

void StringParameter::log() const
{
    gf_log(qel::format("{}={}", name, current.get()));
}

bool StringParameter::read(const pugi::xml_document& document)
{
    const pugi::xml_node node = gf_findParameter(document, name);
    // The default applies only when the element is missing; an element without a "value" attribute
    // gives an empty text.
    current = node ? std::string(node.attribute("value").value()) : defaultValue;
    log();
    return static_cast<bool>(node);
}

bool StringParameter::readFolder(const pugi::xml_document& document)
{
    const pugi::xml_node node = gf_findParameter(document, name);
    current = node ? std::string(node.attribute("value").value()) : defaultValue;
    // Only the logging depends on the text: an element holding an empty folder still returns true.
    if (!current.empty())
        log();
    return static_cast<bool>(node);
}

void StringParameter::addDefault(pugi::xml_node parameters)
{
    current = defaultValue;
    if (!gf_appendParameter(parameters, name, defaultValue))
        lf_logAddFailure(name, defaultValue);
    log();
}

void StringParameter::save() const
{
    lf_saveParameterValue(name, [this] { return current.get(); });
}

bool StringParameter::remove() const
{
    // `current` keeps its value, so a later save() would use that text again.
    return lf_removeParameter(name);
}
