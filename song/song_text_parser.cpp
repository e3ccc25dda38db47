/*
 * Reads song text into SongRecords. tokenize splits the text into words, each with its line, byte
 * column and byte offset, and sets comments aside. Parser then walks the words by recursive
 * descent, one statement at a time, filling instruments (trees of nodes), patterns, the order
 * list, tempo and volume. Meanwhile it records in a SongTextMap where each part was written. Any
 * error throws ParseFailure from deep inside, and parseSongText turns it into a TextError; a
 * 'library' reference parses another text with this same code.
 */
#include <algorithm>
#include <bit>
#include <optional>

#include "song/float_bits.h"
#include "song/float_text.h"
#include "song/instrument_library.h"
#include "song/node_kinds.h"
#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_text_map.h"

namespace {

// One word of the text, never empty except for the end-of-file token; line and column count from
// 1, and the column counts bytes from the line's start.
struct Token {
    std::string_view text;
    std::size_t line;
    std::size_t column;
    std::size_t offset;  // in the text as given, a byte order mark included

    // One past the word's last byte, counted like offset, so {offset, end()} is the word's span in
    // the map.
    std::size_t end() const { return offset + text.size(); }
};

// A comment: where it begins (at its '#') and ends, and its line.
struct Comment {
    TextSpan span;
    std::size_t line;
};

// These characters form words of their own even with no space around them, so 'rows=16' gives the
// three tokens 'rows', '=' and '16'.
bool isSeparator(char c) { return c == '{' || c == '}' || c == '=' || c == ':' || c == '|'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Either case is accepted; -1 marks any character that is not a hex digit.
int hexDigit(char c)
{
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The value of `digits` hex digits, or nothing.
std::optional<std::uint32_t> parseHex(std::string_view text)
{
    // Each digit shifts the value left by four bits, e.g. "1f" gives 1 << 4 | 15 = 31. Callers
    // pass exactly 2 or 8 digits, which fit 32 bits.
    std::uint32_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// The length of the UTF-8 character at the start of `text` when it is a
// well-formed printable one (not a C1 control), else 0.
std::size_t printableCharacterLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The lead byte fixes the length: C2-DF start two bytes, E0-EF three, F0-F4 four. ASCII,
    // continuation bytes, C0, C1 and F5-FF start none here.
    const unsigned char lead = byte(0);
    const std::size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                               : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
    // A character cut off by the end of the text counts as not printable.
    if (length == 0 || text.size() < length) {
        return 0;
    }
    // The second byte's range is narrower after some leads: C2 80-9F are the
    // C1 controls; after E0 and F0 lower bytes would be overlong forms, after
    // ED higher ones surrogates, after F4 higher ones past U+10FFFF.
    const unsigned char low = lead == 0xc2 || lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    // Example: E2 82 AC has length 3, bounds 80-BF, and 82 passes.
    if (byte(1) < low || byte(1) > high) {
        return 0;
    }
    // The remaining bytes must be continuation bytes, whose top two bits are 10.
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// A word as an error message shows it: bytes that are not printable text
// as \xNN, so that a binary file or a terminal escape sequence cannot reach
// the terminal, and a long word cut short.
std::string shown(std::string_view word)
{
    // The limit counts input bytes; a multi-byte character starting just before it is still copied
    // whole.
    constexpr std::size_t longest = 40;
    static const char hex[] = "0123456789abcdef";
    std::string text;
    std::size_t i = 0;
    while (i < word.size() && i < longest) {
        const auto byte = static_cast<unsigned char>(word[i]);
        // Printable ASCII, 20 to 7E, is copied as it is.
        if (byte >= 0x20 && byte < 0x7f) {
            text += word[i];
            ++i;
        } else if (const std::size_t length = printableCharacterLength(word.substr(i)); length > 0) {
            text += word.substr(i, length);
            i += length;
        } else {
            // Any other byte, e.g. the escape byte 1B, shows as "\x1b".
            text += "\\x";
            text += hex[byte >> 4];
            text += hex[byte & 15];
            ++i;
        }
    }
    // The dots appear only when bytes of the word were left out.
    return i < word.size() ? text + "..." : text;
}

// The words of the text; `base` is added to every offset (the byte order
// mark the parser skipped). Comments go to `comments`.
std::vector<Token> tokenize(std::string_view text, std::size_t base, std::vector<Comment>& comments)
{
    std::vector<Token> tokens;
    std::size_t line = 1;
    std::size_t lineStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A newline advances the line count and resets the column base.
        if (c == '\n') {
            ++line;
            lineStart = ++i;
        } else if (isSpace(c)) {
            ++i;
        } else if (c == '#') {
            const std::size_t start = i;
            // The comment stops before its newline, so that newline is still counted by the branch
            // above.
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
            // Spans and all other offsets are shifted by base so they count into the text as
            // given.
            comments.push_back({{base + start, base + i}, line});
        } else {
            const std::size_t start = i;
            // Checked before the separators so '===' stays one word; '====' gives '===' then '='.
            if (text.substr(i, 3) == "===") {
                i += 3;  // the note-off mark, not three '='
            } else if (isSeparator(c)) {
                ++i;
            } else {
                // Quotes get no special treatment: a word runs to the next space or separator, so
                // a quoted name is one token only if it holds neither.
                while (i < text.size() && !isSpace(text[i]) && !isSeparator(text[i])) {
                    ++i;
                }
            }
            // Columns count bytes, so a multi-byte character before a word shifts its column by
            // more than one.
            tokens.push_back({text.substr(start, i - start), line, start - lineStart + 1, base + start});
        }
    }
    return tokens;
}

// Thrown inside the parser only; parseSongText turns it into a TextError.
struct ParseFailure {
    TextError error;
};

// Holds the tokens, the read position, the records built so far and the map being gathered. One
// instance reads one text through parse(), which is called once.
class Parser {
public:
    // `base`: bytes the caller skipped before `text` (a byte order mark);
    // the map's offsets count them.
    Parser(std::string_view text, std::size_t base, const InstrumentLibrary* library, SongTextMap* map)
        : text_(text), base_(base), tokens_(tokenize(text, base, comments_)), library_(library), map_(map)
    {
        // Errors at the end of the file point just past its last character.
        std::size_t lines = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++lines;
                lineStart = i + 1;
            }
        }
        end_ = {"", lines, text.size() - lineStart + 1, base + text.size()};
    }

    SongRecords parse()
    {
        // Statements are read until the tokens run out; any error leaves through a throw.
        while (!atEnd()) {
            statement();
        }
        // The three required statements are checked in this order, so a text missing all three
        // reports 'tempo'.
        if (!tempo_) {
            failAtEnd("expected 'tempo' (a song needs tempo, volume and order)");
        }
        if (!volume_) {
            failAtEnd("expected 'volume' (a song needs tempo, volume and order)");
        }
        if (!order_) {
            failAtEnd("expected 'order' (a song needs tempo, volume and order)");
        }
        records_.tempo = *tempo_;
        records_.masterVolume = *volume_;
        // The map is handed over only here, after the whole text was read, so a failed read never
        // touches the caller's map.
        if (map_ != nullptr) {
            *map_ = std::move(found_);
        }
        return std::move(records_);
    }

private:
    // ---- token access ----
    bool atEnd() const { return next_ >= tokens_.size(); }
    // Past the last token this gives end_, whose empty text is what fail reports as the end of the
    // file.
    const Token& peek(std::size_t ahead = 0) const
    {
        return next_ + ahead < tokens_.size() ? tokens_[next_ + ahead] : end_;
    }
    // At the end it stays put and keeps returning end_. References into tokens_ stay valid because
    // the vector is never changed after construction.
    const Token& take()
    {
        const Token& token = peek();
        if (!atEnd()) {
            ++next_;
        }
        return token;
    }

    [[noreturn]] void fail(const Token& at, const std::string& expected) const
    {
        // Example: a row count written 'x' gives "expected a row count, got 'x'".
        std::string message = "expected " + expected;
        message += at.text.empty() ? std::string(" at the end of the file")
                                   : ", got '" + shown(at.text) + "'";
        throw ParseFailure{{at.line, at.column, message}};
    }
    [[noreturn]] void failWith(const Token& at, const std::string& message) const
    {
        throw ParseFailure{{at.line, at.column, message}};
    }
    [[noreturn]] void failAtEnd(const std::string& message) const { failWith(end_, message); }

    void expect(std::string_view word, const std::string& what)
    {
        if (peek().text != word) {
            fail(peek(), what);
        }
        take();
    }

    // Only plain decimal digits, at most 10 of them, so the 64-bit sum cannot overflow before the
    // range check; signs and spaces fail, and leading zeros are accepted ('007' is 7).
    std::uint32_t number(const Token& token, std::uint32_t highest, const std::string& what) const
    {
        std::uint64_t value = 0;
        if (token.text.empty() || token.text.size() > 10) {
            fail(token, what);
        }
        for (char c : token.text) {
            if (!isDigit(c)) {
                fail(token, what);
            }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        // Example: '4294967296' has 10 digits and fails here when highest is 4294967295.
        if (value > highest) {
            failWith(token, what + " is at most " + std::to_string(highest) + ", got " + std::string(token.text));
        }
        return static_cast<std::uint32_t>(value);
    }

    std::uint32_t floatBits(const Token& token, const std::string& what) const
    {
        const std::string_view text = token.text;
        // A '$' with exactly 8 hex digits gives the raw bits, e.g. $3f800000 used unchanged. Any
        // other form, bad hex included, goes to readFloatText.
        if (text.size() == 9 && text[0] == '$') {
            if (auto bits = parseHex(text.substr(1))) {
                return *bits;
            }
        }
        float value = 0.0f;
        const FloatRead read = readFloatText(text, value);
        if (read == FloatRead::notANumber) {
            fail(token, what + " (a number such as 440 or 0.5, or $ and 8 hex digits)");
        }
        if (read == FloatRead::outOfRange) {
            failWith(token, what + " " + std::string(text) + " does not fit a single-precision number");
        }
        return bitsOfFloat(value);
    }

    // ---- statements ----
    void statement()
    {
        const Token& keyword = take();
        if (keyword.text == "instrument") {
            instrument(keyword);
        } else if (keyword.text == "pattern") {
            pattern(keyword);
        } else if (keyword.text == "tempo") {
            // The repeat check comes before the value is read, so the error points at the second
            // keyword.
            once(tempo_.has_value(), keyword);
            const Token& value = take();
            tempo_ = static_cast<std::uint16_t>(number(value, 65535, "a tempo in beats per minute"));
            // For tempo and volume the map records only the value's span; for order it records the
            // keyword through the last number.
            found_.tempo = {value.offset, value.end()};
        } else if (keyword.text == "volume") {
            once(volume_.has_value(), keyword);
            const Token& value = take();
            volume_ = static_cast<std::uint8_t>(number(value, 255, "a master volume in 255ths"));
            found_.volume = {value.offset, value.end()};
        } else if (keyword.text == "order") {
            once(order_, keyword);
            order();
            found_.order = {keyword.offset, lastEnd()};
        } else {
            fail(keyword, "'instrument', 'pattern', 'order', 'tempo' or 'volume'");
        }
    }

    void once(bool seen, const Token& keyword) const
    {
        if (seen) {
            failWith(keyword, "'" + std::string(keyword.text) + "' given twice");
        }
    }

    void order()
    {
        // The token just taken is the 'order' keyword; the list is every number on that same line,
        // so it may be empty and cannot run onto the next line.
        const std::size_t line = tokens_[next_ - 1].line;
        while (!atEnd() && peek().line == line) {
            // The check comes before each number is added, so a 256th number fails at itself.
            if (records_.order.size() == 255) {
                failWith(peek(), "the order list holds at most 255 entries");
            }
            records_.order.push_back(static_cast<std::uint8_t>(number(take(), 255, "a pattern number")));
        }
        order_ = true;
    }

    void instrument(const Token& keyword)
    {
        // Instruments count from 1 with no gaps, so the next one must be one more than those read.
        const std::size_t expected = records_.instruments.size() + 1;
        const Token& numberToken = take();
        if (number(numberToken, 255, "an instrument number") != expected) {
            fail(numberToken, "instrument number " + std::to_string(expected) + " (instruments count from 1 without gaps)");
        }
        expect("=", "'=' after the instrument number");
        // nodes_ collects this instrument's node spans in pre-order, a parent before its inputs,
        // as node() appends them.
        nodes_.clear();
        // The root sits at level 1; 'empty' stores a null instrument in its place.
        records_.instruments.push_back(nodeOrEmpty(1));
        InstrumentMap where;
        where.statement = {keyword.offset, lastEnd()};
        // Offsets in tokens count the byte order mark while text_ does not, so base_ is taken off
        // to search and added back.
        const std::size_t lineEnd = text_.find('\n', keyword.offset - base_);
        where.firstLineEnd = base_ + (lineEnd == std::string_view::npos ? text_.size() : lineEnd);
        for (const Comment& comment : comments_) {
            // A comment runs to the end of its line, so only a comment after the keyword on its
            // own line matches here.
            if (comment.line == keyword.line) {
                where.hasComment = true;
                where.comment = comment.span;
            }
        }
        where.nodes = std::move(nodes_);
        found_.instruments.push_back(std::move(where));
    }

    std::size_t lastEnd() const { return tokens_[next_ - 1].end(); }

    std::unique_ptr<NodeRecord> nodeOrEmpty(int level)
    {
        if (peek().text == "empty") {
            take();
            return nullptr;
        }
        if (peek().text == "library") {
            const std::size_t begin = take().offset;
            return libraryNode(level, begin);
        }
        return node(level);
    }

    // `library "NAME"` (from `begin`): the library instrument's whole tree,
    // in this place.
    std::unique_ptr<NodeRecord> libraryNode(int level, std::size_t begin)
    {
        // The name must be one token, so it cannot contain spaces or separators.
        const Token& word = take();
        const std::string_view quoted = word.text;
        // The quotes are stripped; a word without both quotes gives an empty name for
        // isLibraryName to judge.
        const std::string_view name =
            quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"' ? quoted.substr(1, quoted.size() - 2) : "";
        if (!isLibraryName(name)) {
            fail(word, "an instrument name in quotes after 'library', such as \"kick-808\"");
        }
        const std::string what = "library instrument " + std::string(quoted) + ": ";
        if (library_ == nullptr) {
            failWith(word, what + "no instrument library here; write the instrument out in full");
        }
        std::string text;
        std::string source;
        std::string reason;
        if (!library_->findInstrument(std::string(name), text, source, reason)) {
            failWith(word, what + reason);
        }
        // Library instruments are written out in full: no library inside.
        SongRecords found;
        TextError error;
        // The library text goes through parseSongText like a song, so it must itself give tempo,
        // volume and order, and it is read with no library.
        if (!parseSongText(text, found, error, nullptr)) {
            failWith(word, what + source + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) +
                               ": " + error.message);
        }
        // Only instrument 1 of the library text is used; its other instruments and its patterns
        // are dropped.
        if (found.instruments.empty() || !found.instruments[0]) {
            failWith(word, what + source + " has no instrument 1");
        }
        // The tree's root takes the place of this node, so its levels start at level. Example:
        // placed at level 3, a tree 6 deep reaches level 8.
        if (level - 1 + depthOf(*found.instruments[0]) > maxTreeDepth) {
            failWith(word, "the tree is deeper than " + std::to_string(maxTreeDepth) + " levels");
        }
        // Library nodes get no entries in nodes_; the map keeps only the span from 'library' to
        // the quoted name.
        found_.libraryReferences.push_back(LibraryReferenceMap{TextSpan{begin, word.end()}, std::string(name)});
        return std::move(found.instruments[0]);
    }

    // A node with no inputs has depth 1; empty inputs add nothing.
    static int depthOf(const NodeRecord& node)
    {
        int deepest = 0;
        for (const auto& input : node.inputs) {
            if (input) {
                deepest = std::max(deepest, depthOf(*input));
            }
        }
        return deepest + 1;
    }

    std::uint8_t kind()
    {
        const Token& word = take();
        std::string text(word.text);
        // An 'osc' is joined by a space to the next word to match two-word names such as "osc
        // sine".
        if (text == "osc") {
            text += ' ';
            text += peek().text;
            for (const NodeKind& kind : nodeKinds()) {
                if (kind.name == text) {
                    // The waveform word is taken only once it matches, so an error points at it.
                    take();
                    return kind.typeCode;
                }
            }
            fail(peek(), "a waveform after 'osc': 'sine', 'saw', 'triangle' or 'square'");
        }
        for (const NodeKind& kind : nodeKinds()) {
            if (kind.name == text) {
                return kind.typeCode;
            }
        }
        fail(word, "a node kind ('adsr', 'pitch', 'sum', 'sum4', 'amplify', 'interp', 'osc', 'noise') or 'empty'");
    }

    std::unique_ptr<NodeRecord> node(int level)
    {
        const Token& start = peek();
        // The check comes before reading, so the root is level 1 and a node one level too deep
        // fails at its first word.
        if (level > maxTreeDepth) {
            failWith(start, "the tree is deeper than " + std::to_string(maxTreeDepth) + " levels");
        }
        auto record = std::make_unique<NodeRecord>();
        // Later lines look nodes_[at] up by index because the recursive calls for inputs append to
        // nodes_ and may reallocate it.
        const std::size_t at = nodes_.size();
        nodes_.emplace_back();
        record->typeCode = kind();
        nodes_[at].kind = {start.offset, lastEnd()};
        parameters(*record, start, nodes_[at].parameters);
        if (peek().text == "{") {
            take();
            int lastInput = -1;
            // The end-of-file token has empty text, which is caught below so an unclosed brace
            // cannot loop forever.
            while (peek().text != "}") {
                const Token& indexToken = peek();
                if (indexToken.text.empty()) {
                    fail(indexToken, "'}' to close the inputs");
                }
                // Inputs are numbered 0 to 3; each may be left out, but the listed ones must rise,
                // so none is given twice.
                const int index = static_cast<int>(number(take(), 3, "an input number 0 to 3 or '}'"));
                if (index <= lastInput) {
                    failWith(indexToken, "input " + std::to_string(index) + " comes after input " +
                                             std::to_string(lastInput) + "; list inputs in increasing order");
                }
                lastInput = index;
                expect(":", "':' after the input number");
                const std::size_t child = nodes_.size();
                // Each input sits one level deeper, which keeps the depth check working down the
                // tree.
                record->inputs[static_cast<std::size_t>(index)] = nodeOrEmpty(level + 1);
                // An input taken from the library has no node in the map.
                if (record->inputs[static_cast<std::size_t>(index)] && nodes_.size() > child) {
                    // The child's entry is the first one appended after this point, so its index
                    // is child.
                    nodes_[at].inputs[static_cast<std::size_t>(index)] = static_cast<int>(child);
                }
            }
            take();
        }
        // The node span runs from the kind word through the closing brace when there is one.
        nodes_[at].node = {start.offset, lastEnd()};
        return record;
    }

    void parameters(NodeRecord& record, const Token& start, std::vector<ParameterMap>& written)
    {
        // The parameter list for this kind is looked up by type code; fixed values start at 0 so
        // that ones left out read as 0.
        const std::span<const NodeParameter> names = findNodeKind(record.typeCode)->parameters;
        record.fixedValues.assign(static_cast<std::size_t>(fixedValueCount(record.typeCode)), 0);
        std::vector<bool> given(names.size(), false);
        // A parameter is recognized by the '=' after its name, so reading stops at '{', the next
        // statement or anything else without '='.
        while (peek(1).text == "=") {
            const Token& nameToken = take();
            take();
            std::size_t n = 0;
            // A linear search by name; n equal to the list's size means the name is not one of
            // this kind's.
            while (n < names.size() && names[n].name != nameToken.text) {
                ++n;
            }
            if (n == names.size()) {
                fail(nameToken, parameterList(names) + " for '" + nodeKindText(record.typeCode) + "'");
            }
            const std::string name(names[n].name);
            if (given[n]) {
                failWith(nameToken, "'" + name + "' given twice");
            }
            given[n] = true;
            const NodeParameter& parameter = names[n];
            const Token& valueToken = take();
            // Real parameters take a decimal or $-hex float; the others take a whole number up to
            // 4294967295.
            const std::uint32_t value = parameter.type == ValueType::real
                                            ? floatBits(valueToken, "a value for '" + name + "'")
                                            : number(valueToken, 4294967295u, "a whole number for '" + name + "'");
            // Each written pair records its index among the names, the span from name through
            // value, and the value's span.
            written.push_back({static_cast<int>(n), {nameToken.offset, valueToken.end()},
                               {valueToken.offset, valueToken.end()}});
            if (parameter.fixedIndex >= 0) {
                record.fixedValues[static_cast<std::size_t>(parameter.fixedIndex)] = value;
            } else {
                // The presence bit is 1 shifted by the optional entry, e.g. entry 3 sets bit value
                // 8.
                record.presence = static_cast<std::uint16_t>(record.presence | 1u << parameter.optionalEntry);
                record.optionalValues[static_cast<std::size_t>(parameter.optionalEntry)] = value;
            }
        }
        // Required parameters are checked only after all pairs, so they may come in any order.
        for (std::size_t n = 0; n < names.size(); ++n) {
            if (names[n].required && !given[n]) {
                // The error points at the token after the node and names the node's start line and
                // column.
                fail(peek(), "'" + std::string(names[n].name) + "=' for the '" + nodeKindText(record.typeCode) + "' at line " +
                                 std::to_string(start.line) + ", column " + std::to_string(start.column));
            }
        }
    }

    static std::string parameterList(std::span<const NodeParameter> names)
    {
        // Builds the list for the 'expected' message, e.g. "a parameter ('a', 'b', 'c', 'd', ...)"
        // when there are more than four names.
        if (names.empty()) {
            return "no parameter";
        }
        std::string list = "a parameter (";
        for (std::size_t n = 0; n < names.size() && n < 4; ++n) {
            list += (n == 0 ? "'" : ", '") + std::string(names[n].name) + "'";
        }
        return list + (names.size() > 4 ? ", ...)" : ")");
    }

    // ---- patterns ----
    void pattern(const Token& keyword)
    {
        // Patterns count from 0 with no gaps, and 254 is the highest number, so there are at most
        // 255.
        const std::size_t expected = records_.patterns.size();
        const Token& numberToken = take();
        if (number(numberToken, 254, "a pattern number") != expected) {
            fail(numberToken, "pattern number " + std::to_string(expected) + " (patterns count from 0 without gaps)");
        }
        PatternRecord record;
        PatternMap where;
        // The rows count must come first; 'rows=16' works because '=' is a separator.
        expect("rows", "'rows=' after the pattern number");
        expect("=", "'=' after 'rows'");
        const Token& rowsToken = take();
        record.rowCount = static_cast<std::uint8_t>(number(rowsToken, 255, "a row count"));
        where.rows = {rowsToken.offset, rowsToken.end()};
        // Every track gets rowCount default cells, so rows left out of the text keep empty cells.
        for (auto& track : record.tracks) {
            track.assign(record.rowCount, CellRecord{});
        }
        std::optional<std::uint8_t> listedTracks;
        // A tracks list is optional; with it, the listed tracks are kept even when empty.
        if (peek().text == "tracks") {
            take();
            expect("=", "'=' after 'tracks'");
            const Token& tracksToken = take();
            listedTracks = trackList(tracksToken);
            where.hasTracks = true;
            where.tracks = {tracksToken.offset, tracksToken.end()};
        }
        int lastRow = -1;
        // Row lines start with a digit; text[0] exists because every token outside the end has at
        // least one byte.
        while (!atEnd() && isDigit(peek().text[0])) {
            where.lines.emplace_back();
            lastRow = row(record, lastRow, where.lines.back());
        }
        where.statement = {keyword.offset, lastEnd()};
        // Bit t is set when track t has at least one present cell.
        std::uint8_t written = 0;
        for (std::size_t t = 0; t < 8; ++t) {
            for (const CellRecord& cell : record.tracks[t]) {
                if (cell.present) {
                    written = static_cast<std::uint8_t>(written | 1u << t);
                }
            }
        }
        if (listedTracks) {
            // Example: cells on tracks 0 and 2 give 0b0101; tracks=0 gives 0b0001, so 0b0100 is
            // outside and track 2, channel 3, is reported.
            const std::uint8_t outside = static_cast<std::uint8_t>(written & ~*listedTracks);
            if (outside != 0) {
                const int track = std::countr_zero(outside);
                failWith(numberToken, "pattern " + std::to_string(expected) + " has a cell on channel " +
                                          std::to_string(track + 1) + ", whose track " + std::to_string(track) +
                                          " its tracks= leaves out");
            }
            record.channelMask = *listedTracks;
        } else {
            record.channelMask = written;
        }
        records_.patterns.push_back(std::move(record));
        found_.patterns.push_back(std::move(where));
    }

    std::uint8_t trackList(const Token& token) const
    {
        const std::string what = "a list of tracks 0 to 7 (track 0 is channel 1) such as 0,1,5, or 'none'";
        // 'none' gives an empty mask, and with it any cell makes the pattern fail.
        if (token.text == "none") {
            return 0;
        }
        std::uint8_t mask = 0;
        std::string_view rest = token.text;
        while (true) {
            // The whole list is one token because commas are not separators; '0,1,5' sets bits 0,
            // 1 and 5, giving 35.
            const std::size_t comma = rest.find(',');
            const std::string_view item = rest.substr(0, comma);
            // Each item must be one digit 0 to 7, so empty items such as in '0,,1' fail; repeats
            // such as '1,1' are accepted.
            if (item.size() != 1 || item[0] < '0' || item[0] > '7') {
                fail(token, what);
            }
            mask = static_cast<std::uint8_t>(mask | 1u << (item[0] - '0'));
            if (comma == std::string_view::npos) {
                return mask;
            }
            rest = rest.substr(comma + 1);
        }
    }

    // One row line; returns its row number.
    int row(PatternRecord& record, int lastRow, RowLineMap& where)
    {
        const Token& rowToken = take();
        const std::size_t line = rowToken.line;
        // Rows may be skipped but must rise and stay below the pattern's row count.
        const int rowNumber = static_cast<int>(number(rowToken, 254, "a row number"));
        if (rowNumber >= record.rowCount) {
            failWith(rowToken, "row " + std::to_string(rowNumber) + " is past the pattern's " +
                                   std::to_string(record.rowCount) + " rows");
        }
        if (rowNumber <= lastRow) {
            failWith(rowToken, "row " + std::to_string(rowNumber) + " comes after row " + std::to_string(lastRow) +
                                   "; list rows in increasing order");
        }
        where.row = static_cast<std::uint8_t>(rowNumber);
        std::size_t channel = 0;
        // A row's cells are only the words on its own line, each cell opened by a '|'.
        while (!atEnd() && peek().line == line) {
            const Token& bar = take();
            if (bar.text != "|") {
                fail(bar, "'|' before the next cell");
            }
            std::vector<const Token*> words;
            // A cell's words run to the next '|' or the end of the line; a '|' followed by nothing
            // gives an empty cell.
            while (!atEnd() && peek().line == line && peek().text != "|") {
                words.push_back(&take());
            }
            // After eight cells only a bare closing '|' may end the line; anything after it fails.
            if (channel == 8) {
                // Example: eight cells followed by a final '|' pass, but '| C-4' as a ninth cell
                // fails.
                if (!words.empty() || (!atEnd() && peek().line == line)) {
                    failWith(bar, "a row has at most 8 channels");
                }
                break;
            }
            // The cell's channel number picks the track; tracks after the last cell keep their
            // default cells.
            record.tracks[channel][static_cast<std::size_t>(rowNumber)] = cell(words);
            where.cells.push_back(words.empty() ? TextSpan{bar.end(), bar.end()}
                                                : TextSpan{words.front()->offset, words.back()->end()});
            ++channel;
        }
        where.line = {rowToken.offset, lastEnd()};
        return rowNumber;
    }

    CellRecord cell(const std::vector<const Token*>& words) const
    {
        CellRecord record;
        // The words are, in order, note, instrument, first effect and second effect; a fifth fails
        // at itself.
        if (words.size() > 4) {
            fail(*words[4], "'|' (a cell has at most 4 words: note, instrument, 2 effects)");
        }
        bool marked = false;
        if (!words.empty()) {
            marked = note(*words[0], record);
        }
        if (words.size() > 1) {
            const Token& word = *words[1];
            // '..' leaves the instrument unset; a number sets flag bit 2.
            if (word.text != "..") {
                record.instrumentNumber =
                    static_cast<std::uint8_t>(number(word, 255, "an instrument number or '..'"));
                record.flags |= 2;
            }
        }
        // Words 2 and 3 fill effect slots 0 and 1 when present.
        for (std::size_t slot = 0; slot < 2 && slot + 2 < words.size(); ++slot) {
            effect(*words[slot + 2], slot, record);
        }
        // A cell counts as present when it sets any flag or is marked '---'; '... .. ...' gives
        // neither and so stays out of the track mask.
        record.present = marked || record.flags != 0;
        return record;
    }

    // Reads the note word; true when it is the '---' mark of a stored cell.
    bool note(const Token& word, CellRecord& record) const
    {
        const std::string_view text = word.text;
        // '...' sets nothing, and '---' only marks the cell present.
        if (text == "...") {
            return false;
        }
        if (text == "---") {
            return true;
        }
        // Flag bit 1 is set for every other note word before it is checked; a bad one fails
        // anyway.
        record.flags |= 1;
        // '===' stores note 1 and '^^^' note 2.
        if (text == "===") {
            record.note = 1;
            return false;
        }
        if (text == "^^^") {
            record.note = 2;
            return false;
        }
        // Naturals are written with '-' and sharps with '#', always two characters before the
        // octave.
        static constexpr std::string_view names[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                     "F#", "G-", "G#", "A-", "A#", "B-"};
        const std::string what = "a note ('C-4', 'F#3', '===', '^^^', '...' or '---')";
        if (text.size() < 3) {
            fail(word, what);
        }
        int semitone = -1;
        for (int s = 0; s < 12; ++s) {
            if (text.substr(0, 2) == names[s]) {
                semitone = s;
            }
        }
        if (semitone < 0) {
            fail(word, what);
        }
        // The octave is read as its own token whose column and offset point at the octave digits,
        // so errors land there.
        const Token octave{text.substr(2), word.line, word.column + 2, word.offset + 2};
        // The note is octave times 12 plus the semitone: 'C-4' gives 48 and 'F#3' gives 3 * 12 + 6
        // = 42.
        const std::uint32_t value = number(octave, 21, "an octave") * 12 + static_cast<std::uint32_t>(semitone);
        // Octave 21 reaches 252 + 11 = 263, so only up to 'D#21', 255, fits a byte.
        if (value > 255) {
            failWith(word, "a note is at most D#21, got " + shown(text));
        }
        record.note = static_cast<std::uint8_t>(value);
        return false;
    }

    void effect(const Token& word, std::size_t slot, CellRecord& record) const
    {
        const std::string_view text = word.text;
        if (text == "...") {
            return;
        }
        std::optional<std::uint32_t> command;
        std::optional<std::uint32_t> parameter;
        // '$CCPP' gives both command and parameter in hex.
        if (text.size() == 5 && text[0] == '$') {
            command = parseHex(text.substr(1, 2));
            parameter = parseHex(text.substr(3, 2));
        } else if (text.size() == 3 && isLetter(text[0])) {
            // The command is the letter's character code: 'V40' gives 'V' (86) with parameter
            // 0x40, 64.
            command = static_cast<std::uint8_t>(text[0]);
            parameter = parseHex(text.substr(1, 2));
        }
        if (!command || !parameter) {
            fail(word, "an effect: a letter and two hex digits such as 'V40', or '...'");
        }
        // Slot 0 sets flag bit 4 and slot 1 flag bit 8.
        record.flags = static_cast<std::uint8_t>(record.flags | 4u << slot);
        record.effectCommand[slot] = static_cast<std::uint8_t>(*command);
        record.effectParameter[slot] = static_cast<std::uint8_t>(*parameter);
    }

    // The text after any byte order mark; base_ is that mark's length.
    std::string_view text_;
    std::size_t base_;
    // Declared before tokens_ because the constructor's call to tokenize fills it while tokens_ is
    // being initialized.
    std::vector<Comment> comments_;
    std::vector<Token> tokens_;
    const InstrumentLibrary* library_;
    // Index of the next token to take.
    std::size_t next_ = 0;
    // The end-of-file token: empty text, positioned one past the last character.
    Token end_;
    SongTextMap* map_;
    SongTextMap found_;  // handed to map_ when the whole text has been read
    // Node spans of the instrument being read, in pre-order; cleared at each instrument and moved
    // into its map.
    std::vector<NodeMap> nodes_;  // of the instrument being read
    SongRecords records_;
    std::optional<std::uint16_t> tempo_;
    std::optional<std::uint8_t> volume_;
    // Set once an order statement is read, even an empty one.
    bool order_ = false;
};

}  // namespace

bool parseSongText(std::string_view text, SongRecords& records, TextError& error, const InstrumentLibrary* library,
                   SongTextMap* map)
{
    // Editors on some systems start a UTF-8 file with a byte order mark.
    std::size_t base = 0;
    // The mark is removed, and its 3 bytes are still counted in every offset the map gives.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
        base = 3;
    }
    try {
        Parser parser(text, base, library, map);
        // records is assigned only when the whole text was read; on failure it keeps what it held.
        records = parser.parse();
        return true;
    } catch (const ParseFailure& failure) {
        error = failure.error;
        return false;
    }
}
