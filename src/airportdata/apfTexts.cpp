#include "airportdata/apfTexts.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>
#include <fstream>
#include <string_view>

#include "airportdata/apfReader.h"

namespace {

// The name equals the literal (the name is not zero-terminated here).
template <std::size_t N>
bool lf_is(std::string_view name, const char (&literal)[N])
{
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// "day" as pugixml's as_int reads it: plain digits here, anything else through pugixml itself.
int32_t lf_dayOf(std::string_view text)
{
    int32_t value = 0;
    if (text.size() <= 9) {
        bool plain = true;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                plain = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (plain)
            return value;
    }
    pugi::xml_document scratch;
    pugi::xml_attribute day = scratch.append_child("opt").append_attribute("day");
    day.set_value(std::string(text).c_str());
    return day.as_int();
}

// Attribute slots of one element, filled by name, each by the first attribute of its name only (as a
// lookup by name answers); both the scan and the walk of pugixml's document fill them.
struct OptSlots {
    OptTexts& texts;  // filled in place
    std::string_view day = g_noText;
    unsigned seen = 0;

    // The slot the attribute fills, or nullptr when the name is not read (or was read before).
    std::string_view* slotFor(std::string_view name)
    {
        if (name.empty())
            return nullptr;
        switch (name[0]) {
        case 'c': return lf_is(name, "cs") ? take(0, texts.cs) : nullptr;
        case 'r': return lf_is(name, "reg") ? take(1, texts.reg) : nullptr;
        case 'a': return lf_is(name, "airl") ? take(2, texts.airl) : nullptr;
        case 't': return lf_is(name, "type") ? take(3, texts.type) : nullptr;
        case 's': return lf_is(name, "soft") ? take(4, texts.soft) : nullptr;
        case 'd': return lf_is(name, "day") ? take(5, day) : nullptr;
        case 'h': return lf_is(name, "hh") ? take(6, texts.hh) : nullptr;
        default: return nullptr;
        }
    }

    std::string_view* take(unsigned bit, std::string_view& slot)
    {
        if (seen & (1u << bit))
            return nullptr;
        seen |= 1u << bit;
        return &slot;
    }
};

struct ParkPosSlots {
    ParkPosTexts& texts;  // filled in place
    unsigned seen = 0;

    std::string_view* slotFor(std::string_view name)
    {
        static constexpr std::string_view names[11] = {"id",     "latitude", "longitude", "heading",       "radius",      "cargo",
                                                       "ramp",   "heli",     "manual",    "radius_change", "cargo_change"};
        std::string_view* const slots[11] = {&texts.id,     &texts.latitude, &texts.longitude, &texts.heading,
                                             &texts.radius, &texts.cargo,    &texts.ramp,      &texts.heli,
                                             &texts.manual, &texts.radiusChange, &texts.cargoChange};
        for (unsigned i = 0; i < 11; ++i)
            if (name == names[i]) {
                if (seen & (1u << i))
                    return nullptr;
                seen |= 1u << i;
                return slots[i];
            }
        return nullptr;
    }
};

// The attributes of an element the reader does not use.
struct NoSlots {
    std::string_view* slotFor(std::string_view) { return nullptr; }
};

// The element's attributes from pugixml's document into the slots.
template <class Slots>
void lf_fillSlots(const pugi::xml_node& element, Slots& slots)
{
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute())
        if (std::string_view* const slot = slots.slotFor(attribute.name()))
            *slot = attribute.value();
}

bool lf_isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The scanned bytes are followed by this many zero bytes, so that the masks below may be taken 64
// bytes from any place before the end.
constexpr std::size_t g_padding = g_scanPadding;
static_assert(g_padding >= 64, "a mask window is read 64 bytes from any place before the end");

// Where the quotes and "<" are, and what pugixml changes in a value (entities; it turns blanks
// other than the space into spaces; control bytes are taken for it too), as bit masks of 64 bytes
// from a base. A value's end is then found from the masks with a shift and a bit count, so the
// search for one value's end does not wait on comparing the bytes before it.
struct ByteMasks {
    uint64_t doubleQuote = 0, singleQuote = 0, lessThan = 0, changed = 0;

    static ByteMasks of(const char* base)
    {
        ByteMasks masks;
        for (int i = 0; i < 4; ++i) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * i));
            const auto bits = [&](__m128i equal) {
                return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(equal))) << (16 * i);
            };
            masks.doubleQuote |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')));
            masks.singleQuote |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('\'')));
            masks.lessThan |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('<')));
            const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
            masks.changed |= bits(_mm_or_si128(control, _mm_cmpeq_epi8(block, _mm_set1_epi8('&'))));
        }
        return masks;
    }
};

// Name bytes: the ASCII letters, "_" and ":" begin a name, digits, "-" and "." continue it.
struct NameBytes {
    bool start[256]{};
    bool rest[256]{};
    constexpr NameBytes()
    {
        for (int c = 0; c < 256; ++c) {
            start[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
            rest[c] = start[c] || (c >= '0' && c <= '9') || c == '-' || c == '.';
        }
    }
};
constexpr NameBytes g_nameBytes;

// A strict reader of a file's bytes for the park positions: it takes a file only when it is
// well-formed of a plain kind (UTF-8; elements with ASCII names and quoted attributes set apart by
// blanks, end tags matching; comments; a leading declaration; blanks between top-level elements)
// and the values it reads need no decoding. Everything else is declined: entities or blanks other
// than the space in a value read, "<" in any value, a document type, CDATA, processing
// instructions, names beyond ASCII, text at the top level, another encoding, no element at all.
// pugixml loads every file this takes, reading the same elements and the values as they stand, so
// the texts are the ones its document gives; what is declined is left to pugixml.
class ParkPositionScanner {
public:
    // The bytes are padded here, before any text points into them.
    ParkPositionScanner(std::string& bytes, ParkPositionTexts& out) : m_size(bytes.size()), m_out(out)
    {
        bytes.append(g_padding, '\0');
        // About one option a line of a written file; room for them spares copies as the list grows.
        out.opts.reserve(m_size / 80);
        m_begin = bytes.data();
        m_p = m_begin;
        m_end = m_begin + m_size;
        m_windowBase = m_p;
        m_masks = ByteMasks::of(m_p);
    }

    bool scan()
    {
        if (!plainEncoding() || !declaration())
            return false;
        bool anyElement = false;
        for (;;) {
            skipSpaces();
            if (m_p >= m_end)
                return anyElement && m_p == m_end;
            if (*m_p != '<')
                return false;  // text at the top level
            if (startsWith("<!--")) {
                if (!comment())
                    return false;
                continue;
            }
            if (!topLevelElement())
                return false;
            anyElement = true;
        }
    }

    // Where the first top-level parkpositions lies in the bytes (begin == end: there is none).
    std::size_t parkPositionsBegin() const { return m_parkPositionsBegin; }
    std::size_t parkPositionsEnd() const { return m_parkPositionsEnd; }

private:
    enum class Kind : unsigned char { other, parkPositions, parkPos, opt };

    struct Open {
        std::string_view name;
        Kind kind;
    };

    // UTF-8 (with or without its byte-order mark), as pugixml guesses it: no zero byte (UTF-16 and
    // UTF-32 have them), and a declaration that names no other encoding.
    bool plainEncoding()
    {
        if (std::memchr(m_p, 0, m_size))
            return false;
        if (m_size >= 3 && m_p[0] == '\xEF' && m_p[1] == '\xBB' && m_p[2] == '\xBF')
            m_p += 3;
        return m_p < m_end && (*m_p == '<' || lf_isSpace(*m_p));
    }

    // A leading "<?xml ...?>" (right at the start, where it is the declaration), naming UTF-8 if any
    // encoding; no other processing instruction is taken.
    bool declaration()
    {
        if (!startsWith("<?"))
            return true;
        if (!startsWith("<?xml") || !lf_isSpace(m_p[5]))
            return false;
        const std::string_view rest(m_p, static_cast<std::size_t>(m_end - m_p));
        const std::size_t close = rest.find("?>");
        if (close == std::string_view::npos)
            return false;
        const std::string_view text = rest.substr(5, close - 5);
        if (text.find_first_of("<>&") != std::string_view::npos)
            return false;
        if (const std::size_t at = text.find("encoding"); at != std::string_view::npos) {
            const std::size_t quote = text.find_first_of("\"'", at);
            if (quote == std::string_view::npos)
                return false;
            const std::size_t end = text.find(text[quote], quote + 1);
            if (end == std::string_view::npos)
                return false;
            const std::string_view name = text.substr(quote + 1, end - quote - 1);
            static constexpr char utf8[] = "utf-8";
            if (name.size() != 5)
                return false;
            for (std::size_t i = 0; i < 5; ++i)
                if ((name[i] | 0x20) != utf8[i])
                    return false;
        }
        m_p += close + 2;
        return true;
    }

    bool startsWith(const char* text) const
    {
        const std::size_t n = std::strlen(text);
        return static_cast<std::size_t>(m_end - m_p) >= n && std::memcmp(m_p, text, n) == 0;
    }

    // "<!-- ... -->" without "--" inside, as XML has it.
    bool comment()
    {
        const std::string_view rest(m_p + 4, static_cast<std::size_t>(m_end - m_p - 4));
        const std::size_t dashes = rest.find("--");
        if (dashes == std::string_view::npos || dashes + 2 >= rest.size() || rest[dashes + 2] != '>')
            return false;
        m_p += 4 + dashes + 3;
        return true;
    }

    void skipSpaces()
    {
        while (lf_isSpace(*m_p))  // the padding's zero byte is none
            ++m_p;
    }

    // A name at m_p; empty when none begins there.
    std::string_view name()
    {
        const char* start = m_p;
        if (!g_nameBytes.start[static_cast<unsigned char>(*m_p)])
            return {};
        ++m_p;
        while (g_nameBytes.rest[static_cast<unsigned char>(*m_p)])
            ++m_p;
        return {start, static_cast<std::size_t>(m_p - start)};
    }

    // The end of a value from p: the first `quote` at or after p, unless a "<" (which no value taken
    // here holds) or, with `read`, a byte pugixml would change comes first; nullptr then, or when the
    // bytes end before. Windows only move forward, as the scan does.
    char* valueEnd(char* p, char quote, bool read)
    {
        while (p < m_end) {
            if (p >= m_windowBase + 64) {
                m_windowBase = p;
                m_masks = ByteMasks::of(p);
            }
            const unsigned shift = static_cast<unsigned>(p - m_windowBase);
            const uint64_t quotes = (quote == '"' ? m_masks.doubleQuote : m_masks.singleQuote) >> shift;
            const uint64_t stops = quotes | ((m_masks.lessThan | (read ? m_masks.changed : 0)) >> shift);
            if (stops != 0) {
                const unsigned at = static_cast<unsigned>(__builtin_ctzll(stops));
                char* const end = p + at;
                return (quotes >> at & 1) != 0 && end < m_end ? end : nullptr;
            }
            p = m_windowBase + 64;
        }
        return nullptr;
    }

    // A top-level element with all it holds.
    bool topLevelElement()
    {
        const bool isParkPositions = !m_seenParkPositions;
        const std::size_t begin = static_cast<std::size_t>(m_p - m_begin);
        if (!element(Kind::other))
            return false;
        while (!m_open.empty()) {
            // Text up to the next markup; it is not read, and pugixml takes any. Mostly a line end
            // and an indent, so the first bytes are looked at here.
            char* next = m_p;
            while (next < m_p + 16 && *next != '<' && *next != 0)
                ++next;
            if (*next != '<')
                next = static_cast<char*>(std::memchr(next, '<', static_cast<std::size_t>(m_end - next)));
            if (!next || next >= m_end)
                return false;
            m_p = next;
            if (m_p[1] == '/') {
                if (!closeTag())
                    return false;
            } else if (startsWith("<!--")) {
                if (!comment())
                    return false;
            } else if (!element(m_open.back().kind)) {
                return false;
            }
        }
        if (isParkPositions && m_seenParkPositions) {
            m_parkPositionsBegin = begin;
            m_parkPositionsEnd = static_cast<std::size_t>(m_p - m_begin);
        }
        return true;
    }

    bool closeTag()
    {
        m_p += 2;
        const std::string_view closed = name();
        skipSpaces();
        if (closed != m_open.back().name || *m_p != '>')
            return false;
        ++m_p;
        m_open.pop_back();
        return true;
    }

    // At "<" of a start tag, inside an element of kind `parent` (other at the top level).
    bool element(Kind parent)
    {
        ++m_p;
        const std::string_view elementName = name();
        if (elementName.empty())
            return false;
        Kind kind = Kind::other;
        if (m_open.empty()) {
            if (!m_seenParkPositions && lf_is(elementName, "parkpositions")) {
                kind = Kind::parkPositions;
                m_seenParkPositions = true;
            }
        } else if (parent == Kind::parkPositions && lf_is(elementName, "parkpos")) {
            kind = Kind::parkPos;
        } else if (parent == Kind::parkPos && lf_is(elementName, "opt")) {
            kind = Kind::opt;
        }

        bool selfClosing = false;
        if (kind == Kind::parkPos) {
            ParkPosTexts& texts = m_out.parkPositions.emplace_back();
            ParkPosSlots parkPos{texts};
            if (!attributes(parkPos, selfClosing))
                return false;
            texts.firstOpt = m_out.opts.size();
        } else if (kind == Kind::opt) {
            OptTexts& texts = m_out.opts.emplace_back();
            OptSlots opt{texts};
            if (!attributes(opt, selfClosing))
                return false;
            texts.day = lf_dayOf(opt.day);
            ++m_out.parkPositions.back().optCount;
        } else {
            NoSlots none;
            if (!attributes(none, selfClosing))
                return false;
        }
        if (!selfClosing)
            m_open.push_back({elementName, kind});
        return true;
    }

    // From after the element's name past its ">" or "/>". Attributes are set apart by blanks. A name
    // given twice is taken as pugixml takes it (a lookup by name answers the first).
    template <class Slots>
    bool attributes(Slots& slots, bool& selfClosing)
    {
        for (;;) {
            const bool blank = lf_isSpace(*m_p);
            skipSpaces();
            if (*m_p == '>' || *m_p == '/')
                break;
            if (!blank)
                return false;
            const std::string_view attributeName = name();
            if (attributeName.empty())
                return false;
            skipSpaces();
            if (*m_p != '=')
                return false;
            ++m_p;
            skipSpaces();
            if (*m_p != '"' && *m_p != '\'')
                return false;
            const char quote = *m_p++;
            std::string_view* const slot = slots.slotFor(attributeName);
            char* const end = valueEnd(m_p, quote, slot != nullptr);
            if (!end)
                return false;
            if (slot) {
                *slot = std::string_view(m_p, static_cast<std::size_t>(end - m_p));
                *end = 0;  // ends the text as pugixml's values end
            }
            m_p = end + 1;
        }
        if (*m_p == '/') {
            ++m_p;
            if (*m_p != '>')
                return false;
            selfClosing = true;
        }
        ++m_p;
        return true;
    }

    std::size_t m_size;
    ParkPositionTexts& m_out;
    char* m_begin = nullptr;
    char* m_p = nullptr;
    char* m_end = nullptr;
    char* m_windowBase = nullptr;
    ByteMasks m_masks;
    std::vector<Open> m_open;
    bool m_seenParkPositions = false;
    std::size_t m_parkPositionsBegin = 0;
    std::size_t m_parkPositionsEnd = 0;
};

}  // namespace

ParkPosTexts lf_parkPosTexts(const pugi::xml_node& parkPos)
{
    ParkPosTexts texts;
    ParkPosSlots slots{texts};
    lf_fillSlots(parkPos, slots);
    return texts;
}

OptTexts lf_optTexts(const pugi::xml_node& opt)
{
    OptTexts texts;
    OptSlots slots{texts};
    lf_fillSlots(opt, slots);
    texts.day = lf_dayOf(slots.day);
    return texts;
}

void lf_collectOptTexts(const pugi::xml_node& parkPosNode, ParkPosTexts& parkPos, ParkPositionTexts& out)
{
    parkPos.firstOpt = out.opts.size();
    lf_forEachOpt(parkPosNode, [&](const pugi::xml_node& opt) { out.opts.push_back(lf_optTexts(opt)); });
    parkPos.optCount = out.opts.size() - parkPos.firstOpt;
}

void lf_collectParkPositions(const pugi::xml_document& document, ParkPositionTexts& out)
{
    for (pugi::xml_node parkPosNode : document.child("parkpositions").children("parkpos")) {
        ParkPosTexts parkPos = lf_parkPosTexts(parkPosNode);
        lf_collectOptTexts(parkPosNode, parkPos, out);
        out.parkPositions.push_back(parkPos);
    }
}

bool lf_scanParkPositions(std::string& bytes, ParkPositionTexts& out, std::string& rest)
{
    const std::size_t size = bytes.size();
    ParkPositionScanner scanner(bytes, out);
    if (!scanner.scan())
        return false;
    const std::size_t begin = scanner.parkPositionsBegin();
    const std::size_t end = scanner.parkPositionsEnd();
    if (begin == end) {
        rest.assign(bytes.data(), size);
        return true;
    }
    static constexpr std::string_view emptyParkPositions = "<parkpositions/>";
    rest.clear();
    rest.reserve(size - (end - begin) + emptyParkPositions.size());
    rest.append(bytes.data(), begin).append(emptyParkPositions).append(bytes.data() + end, size - end);
    return true;
}

namespace {

// The file's bytes with room for the scan's padding; false when it cannot be read.
bool lf_readBytes(const std::filesystem::path& file, std::string& bytes)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    in.seekg(0);
    bytes.reserve(static_cast<std::size_t>(size) + g_scanPadding);
    bytes.resize(static_cast<std::size_t>(size));
    return size == 0 || static_cast<bool>(in.read(bytes.data(), size));
}

}  // namespace

pugi::xml_parse_result lf_loadApf(const std::filesystem::path& file, LoadedApf& loaded)
{
    if (lf_readBytes(file, loaded.bytes)) {
        std::string rest;
        if (lf_scanParkPositions(loaded.bytes, loaded.texts, rest))
            if (const pugi::xml_parse_result result = loaded.document.load_buffer(rest.data(), rest.size()); result)
                return result;
    }
    // pugixml reads the file itself, so a file it cannot read or load is described as it describes it.
    loaded.texts = {};
    loaded.bytes.clear();
    const pugi::xml_parse_result result = loaded.document.load_file(file.c_str());
    if (result)
        lf_collectParkPositions(loaded.document, loaded.texts);
    return result;
}
