#include "core/parameters.h"

#include <algorithm>

#include "core/log.h"
#include "core/parametersXml.h"

LockedText::LockedText(std::string value) : m_value(std::move(value)) {}

std::string LockedText::get() const
{
    std::lock_guard lock(m_mutex);
    return m_value;
}

LockedText& LockedText::operator=(std::string value)
{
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
    std::lock_guard lock(text.m_mutex);
    return text.m_value == other;
}

Parameter::Parameter(std::string name) : name(std::move(name)) {}
Parameter::~Parameter() = default;

BoolParameter::BoolParameter(std::string name, bool defaultValue)
    : Parameter(std::move(name)), defaultValue(defaultValue), current(defaultValue)
{
}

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
    return static_cast<int32_t>(std::clamp<int64_t>(value, minimum, maximum));
}
