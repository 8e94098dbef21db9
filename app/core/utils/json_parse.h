#pragma once

#include "core/utils/json.h"
#include "core/utils/json_direct_reader.h"

#include <bit>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Reads JSON text into the same value as Json::parse, several times as fast:
// well-formed text is read directly (see DirectReader), the rest through the
// library's parser with the event handler below.
//
// An ordered object keeps its members in a vector whose key is const, so each
// time the vector grows while the parser adds members, every member already
// read (with all it holds) is copied. Here an object's members are gathered
// first and the object is built once at its closing brace, at its final size.
// Header-only: the development back end reads its request bodies with it too.
namespace JsonParse {

namespace detail {

// Json::sax_parse's event handler that builds the value.
class Builder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return _put(Json()); }
    bool boolean(bool value) { return _put(Json(value)); }
    bool number_integer(number_integer_t value) { return _put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return _put(Json(value)); }
    bool number_float(number_float_t value, const string_t& /*text*/) { return _put(Json(value)); }
    bool string(string_t& value) { return _put(Json(std::move(value))); }
    bool binary(binary_t& value) { return _put(Json::binary(std::move(value))); }

    bool start_object(std::size_t /*size*/)
    {
        _open.emplace_back(true);
        return true;
    }
    bool key(string_t& key)
    {
        _open.back().key = std::move(key);
        return true;
    }
    // A repeated key keeps its first place and takes its last value, as with
    // Json::parse.
    bool end_object()
    {
        Open done = std::move(_open.back());
        _open.pop_back();
        Json object(Json::value_t::object);
        auto& members = object.get_ref<Json::object_t&>();
        // Room as a growing vector would have had, for keys added later.
        members.reserve(std::bit_ceil(done.members.size()));
        for (auto& [key, value] : done.members) {
            members.emplace(std::move(key), Json()).first->second = std::move(value);
        }
        return _put(std::move(object));
    }
    bool start_array(std::size_t /*size*/)
    {
        _open.emplace_back(false);
        return true;
    }
    bool end_array()
    {
        Open done = std::move(_open.back());
        _open.pop_back();
        return _put(Json(std::move(done.elements)));
    }

    template <typename Exception>
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const Exception& error)
    {
        throw error;
    }

    Json take() { return std::move(_root); }

private:
    // An object or array whose closing bracket is still to come.
    struct Open {
        explicit Open(bool holdsObject)
            : isObject(holdsObject)
        {
        }
        bool isObject;
        std::string key;
        std::vector<std::pair<std::string, Json>> members;
        Json::array_t elements;
    };

    bool _put(Json value)
    {
        if (_open.empty()) {
            _root = std::move(value);
            return true;
        }
        Open& parent = _open.back();
        if (parent.isObject) {
            parent.members.emplace_back(std::move(parent.key), std::move(value));
        } else {
            parent.elements.push_back(std::move(value));
        }
        return true;
    }

    std::vector<Open> _open;
    Json _root;
};

} // namespace detail

// Throws Json::parse_error where Json::parse would, with the same message.
// Text the direct reader gives up on is read again by the library's parser.
template <typename Text> Json parse(const Text& text)
{
    if (std::optional<Json> read = detail::DirectReader(std::data(text), std::data(text) + std::size(text)).read()) {
        return std::move(*read);
    }
    detail::Builder builder;
    Json::sax_parse(text.cbegin(), text.cend(), &builder);
    return builder.take();
}

} // namespace JsonParse
