#pragma once

#include "core/utils/json.h"

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace JsonParse::detail {

// Reads well-formed JSON straight from its text, without the library's lexer
// (which copies the text a character at a time into a token first) and
// without a SAX event per value: about three times as fast.
//
// It reads only what it can read exactly as Json::parse does, and gives up
// on anything else: malformed text, "\u" escapes, integers past 64 bits,
// numbers a double cannot hold, nesting deeper than `maxDepth`. The caller
// then reads the text with the library's parser, which has the last word on
// values and errors alike.
class DirectReader {
public:
    DirectReader(const char* begin, const char* end)
        : _at(begin)
        , _end(end)
    {
    }

    std::optional<Json> read()
    {
        Json value;
        if (!_value(value, 0)) {
            return std::nullopt;
        }
        _skipSpace();
        return _at == _end ? std::optional<Json>(std::move(value)) : std::nullopt;
    }

private:
    // Deeper text is rare; the library's parser reads it without recursion.
    static constexpr int maxDepth = 128;

    bool _value(Json& out, int depth)
    {
        _skipSpace();
        if (_at == _end || depth > maxDepth) {
            return false;
        }
        switch (*_at) {
        case '{':
            return _object(out, depth);
        case '[':
            return _array(out, depth);
        case '"': {
            std::string text;
            if (!_string(text)) {
                return false;
            }
            out = Json(std::move(text));
            return true;
        }
        case 't':
            out = true;
            return _word("true");
        case 'f':
            out = false;
            return _word("false");
        case 'n':
            out = nullptr;
            return _word("null");
        default:
            return _number(out);
        }
    }

    // Members are gathered on a stack shared by every open object, and the
    // object is built once at its closing brace, at its final size. A repeated
    // key keeps its first place and takes its last value, as with Json::parse.
    bool _object(Json& out, int depth)
    {
        ++_at;
        const std::size_t first = _members.size();
        _skipSpace();
        if (_at != _end && *_at == '}') {
            ++_at;
        } else {
            while (true) {
                _skipSpace();
                std::string key;
                if (_at == _end || *_at != '"' || !_string(key)) {
                    return false;
                }
                _skipSpace();
                if (_at == _end || *_at != ':') {
                    return false;
                }
                ++_at;
                Json value;
                if (!_value(value, depth + 1)) {
                    return false;
                }
                _members.emplace_back(std::move(key), std::move(value));
                if (_closes('}')) {
                    break;
                }
                if (_at == _end || *_at++ != ',') {
                    return false;
                }
            }
        }
        out = Json(Json::value_t::object);
        auto& members = out.get_ref<Json::object_t&>();
        // Room as a growing vector would have had, for keys added later.
        members.reserve(std::bit_ceil(_members.size() - first));
        for (auto member = _members.begin() + std::ptrdiff_t(first); member != _members.end(); ++member) {
            members.emplace(std::move(member->first), Json()).first->second = std::move(member->second);
        }
        _members.erase(_members.begin() + std::ptrdiff_t(first), _members.end());
        return true;
    }

    bool _array(Json& out, int depth)
    {
        ++_at;
        const std::size_t first = _elements.size();
        _skipSpace();
        if (_at != _end && *_at == ']') {
            ++_at;
        } else {
            while (true) {
                Json element;
                if (!_value(element, depth + 1)) {
                    return false;
                }
                _elements.push_back(std::move(element));
                if (_closes(']')) {
                    break;
                }
                if (_at == _end || *_at++ != ',') {
                    return false;
                }
            }
        }
        const auto begin = _elements.begin() + std::ptrdiff_t(first);
        out = Json(Json::array_t(std::make_move_iterator(begin), std::make_move_iterator(_elements.end())));
        _elements.erase(begin, _elements.end());
        return true;
    }

    // Whether the next character, past white space, is `bracket` (and takes it).
    bool _closes(char bracket)
    {
        _skipSpace();
        if (_at != _end && *_at == bracket) {
            ++_at;
            return true;
        }
        return false;
    }

    // A string's text: plain characters are taken a run at a time; valid
    // UTF-8 is kept as it is, as the library keeps it.
    bool _string(std::string& out)
    {
        ++_at;
        const char* run = _at;
        while (_at != _end) {
            const auto character = static_cast<unsigned char>(*_at);
            if (character == '"') {
                out.append(run, _at);
                ++_at;
                return true;
            }
            if (character == '\\') {
                out.append(run, _at);
                if (!_escape(out)) {
                    return false;
                }
                run = _at;
            } else if (character < 0x20) {
                return false;
            } else if (character < 0x80) {
                ++_at;
            } else if (!_skipUtf8()) {
                return false;
            }
        }
        return false;
    }

    bool _escape(std::string& out)
    {
        if (_end - _at < 2) {
            return false;
        }
        const char escaped = _at[1];
        _at += 2;
        switch (escaped) {
        case '"':
        case '\\':
        case '/':
            out += escaped;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        default:
            return false;
        }
    }

    // One character of two to four bytes, well formed as Unicode defines it
    // (no overlong forms, no surrogates, nothing past U+10FFFF).
    bool _skipUtf8()
    {
        const auto lead = static_cast<unsigned char>(*_at);
        int following = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (_end - _at <= following) {
            return false;
        }
        for (int index = 1; index <= following; ++index) {
            const auto next = static_cast<unsigned char>(_at[index]);
            if (next < (index == 1 ? low : 0x80) || next > (index == 1 ? high : 0xBF)) {
                return false;
            }
        }
        _at += following + 1;
        return true;
    }

    // An integer reads as unsigned when it has no sign and as signed when it
    // has one, as with Json::parse; any other number as a double.
    bool _number(Json& out)
    {
        const char* const begin = _at;
        const bool isNegative = *_at == '-';
        if (isNegative) {
            ++_at;
        }
        const char* const digits = _at;
        if (_at != _end && *_at == '0') {
            ++_at;
        } else if (!_skipDigits()) {
            return false;
        }
        const char* const integerEnd = _at;
        bool isInteger = true;
        if (_at != _end && *_at == '.') {
            ++_at;
            if (!_skipDigits()) {
                return false;
            }
            isInteger = false;
        }
        if (_at != _end && (*_at == 'e' || *_at == 'E')) {
            ++_at;
            if (_at != _end && (*_at == '+' || *_at == '-')) {
                ++_at;
            }
            if (!_skipDigits()) {
                return false;
            }
            isInteger = false;
        }
        if (isInteger) {
            return _integer(out, digits, integerEnd, isNegative);
        }
        double value = 0;
        const auto [end, error] = std::from_chars(begin, _at, value);
        if (error != std::errc() || end != _at) {
            return false;
        }
        out = value;
        return true;
    }

    static bool _integer(Json& out, const char* digits, const char* end, bool isNegative)
    {
        std::uint64_t magnitude = 0;
        const auto [stop, error] = std::from_chars(digits, end, magnitude);
        if (error != std::errc() || stop != end) {
            return false;
        }
        if (!isNegative) {
            out = static_cast<Json::number_unsigned_t>(magnitude);
            return true;
        }
        constexpr std::uint64_t lowest = std::uint64_t(1) << 63;
        if (magnitude > lowest) {
            return false;
        }
        out = magnitude == lowest ? INT64_MIN : -static_cast<Json::number_integer_t>(magnitude);
        return true;
    }

    bool _skipDigits()
    {
        const char* const start = _at;
        while (_at != _end && *_at >= '0' && *_at <= '9') {
            ++_at;
        }
        return _at != start;
    }

    bool _word(std::string_view word)
    {
        if (std::size_t(_end - _at) < word.size() || std::string_view(_at, word.size()) != word) {
            return false;
        }
        _at += word.size();
        return true;
    }

    void _skipSpace()
    {
        while (_at != _end && (*_at == ' ' || *_at == '\n' || *_at == '\r' || *_at == '\t')) {
            ++_at;
        }
    }

    const char* _at;
    const char* const _end;
    std::vector<std::pair<std::string, Json>> _members; // of the objects still open
    Json::array_t _elements;                            // of the arrays still open
};

} // namespace JsonParse::detail
