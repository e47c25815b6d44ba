/*
 * Turns JSON text into Node trees, and Qt values, texts and lists of texts into compact JSON text.
 * Reading runs on one cursor: each parsing step starts at i, consumes its own characters and
 * leaves i just past them, while an error throws at once, so a partial tree is never returned. A
 * Node keeps whole numbers apart from fractional ones and members in text order, duplicates
 * included; toQJsonValue carries it over to Qt's types. The writers share quote for escaping, so
 * texts and member names come out alike wherever they stand.
 */
#include "corvane/values/json_text.h"

#include "corvane/values/number_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <charconv>
#include <cstring>
#include <cmath>
#include <string>

namespace cv::json {

namespace {

// Keeps nested input from growing the call stack without limit, since value() calls itself for
// each level. The outermost value has depth 0, so 513 arrays inside one another still parse and a
// 514th raises JsonError.
constexpr int kMaxDepth = 512;

// Holds the text by reference, so the text must outlive the parser. The cursor is not reset, so
// one instance serves one pass.
class Parser
{
public:
    explicit Parser(const QString &text) : s(text) {}

    Node parseDocument()
    {
        skipWs();
        Node n = value(0);
        skipWs();
        // Rejects whatever follows a complete value: for "1 2" the value ends at offset 1, the
        // blank is skipped and the error names offset 2.
        if (i != s.size())
            fail("Unexpected character");
        return n;
    }

private:
    const QString &s;
    qsizetype i = 0;

    // Reports the place where i stands, counted in UTF-16 units. string() steps past a character
    // before judging it, so an offset from there can lie one beyond the offending character.
    [[noreturn]] void fail(const char *what) const
    {
        throw JsonError(std::string("FormatException: ") + what + " (at offset " + std::to_string(i) + ")");
    }

    void skipWs()
    {
        while (i < s.size()) {
            const char16_t c = s.at(i).unicode();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++i;
        }
    }

    // Moves i only on a full match, so after a failure the next alternative can be tried from the
    // same place. It doesn't look at what follows: in "truex" the word is taken and the x is left
    // for the caller to reject.
    bool eat(const char *literal)
    {
        const qsizetype len = qsizetype(std::strlen(literal));
        if (s.size() - i < len)
            return false;
        for (qsizetype k = 0; k < len; ++k)
            if (s.at(i + k).unicode() != char16_t(literal[k]))
                return false;
        i += len;
        return true;
    }

    // Chooses the kind of value from its first character and expects i to be past any white space.
    // A fresh Node is already Null with boolean false, which is why the null branch sets nothing
    // and the false branch sets only the type.
    Node value(int depth)
    {
        if (depth > kMaxDepth)
            fail("Nesting too deep");
        if (i >= s.size())
            fail("Unexpected end of input");
        const char16_t c = s.at(i).unicode();
        Node n;
        if (c == '{') {
            ++i;
            n.type = Node::Type::Object;
            skipWs();
            // The empty object is settled before the loop, because the loop insists on a member
            // after each comma. {"a":1,} therefore fails with "Expected a member name".
            if (i < s.size() && s.at(i) == u'}') {
                ++i;
                return n;
            }
            for (;;) {
                skipWs();
                if (i >= s.size() || s.at(i) != u'"')
                    fail("Expected a member name");
                QString key = string();
                skipWs();
                if (i >= s.size() || s.at(i) != u':')
                    fail("Expected ':'");
                ++i;
                skipWs();
                // Duplicate names are appended like others; member() and toQJsonValue() later let
                // the last one win.
                n.object.emplace_back(std::move(key), value(depth + 1));
                skipWs();
                if (i < s.size() && s.at(i) == u',') {
                    ++i;
                    continue;
                }
                if (i < s.size() && s.at(i) == u'}') {
                    ++i;
                    return n;
                }
                fail("Expected ',' or '}'");
            }
        }
        if (c == '[') {
            ++i;
            n.type = Node::Type::Array;
            skipWs();
            if (i < s.size() && s.at(i) == u']') {
                ++i;
                return n;
            }
            for (;;) {
                skipWs();
                // A trailing comma as in [1,] fails inside this call, since value() finds the
                // bracket where a value must begin.
                n.array.push_back(value(depth + 1));
                skipWs();
                if (i < s.size() && s.at(i) == u',') {
                    ++i;
                    continue;
                }
                if (i < s.size() && s.at(i) == u']') {
                    ++i;
                    return n;
                }
                fail("Expected ',' or ']'");
            }
        }
        if (c == '"') {
            n.type = Node::Type::String;
            n.string = string();
            return n;
        }
        if (eat("true")) {
            n.type = Node::Type::Bool;
            n.boolean = true;
            return n;
        }
        if (eat("false")) {
            n.type = Node::Type::Bool;
            return n;
        }
        if (eat("null"))
            return n;
        if (c == '-' || (c >= '0' && c <= '9'))
            return number();
        fail("Unexpected character");
    }

    // Walks the JSON number grammar first and converts the slice afterwards, so forms that JSON
    // forbids, such as "1." or "-.5", are refused before a conversion function could accept them.
    Node number()
    {
        const qsizetype start = i;
        auto digit = [&] { return i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9'; };
        bool integral = true;
        if (s.at(i) == u'-')
            ++i;
        if (!digit())
            fail("Invalid number");
        // A leading zero ends the whole part. "012" gives 0 here and leaves "12" unread, which the
        // caller then refuses.
        if (s.at(i) == u'0') {
            ++i;
        } else {
            while (digit())
                ++i;
        }
        if (i < s.size() && s.at(i) == u'.') {
            integral = false;
            ++i;
            if (!digit())
                fail("Invalid number");
            while (digit())
                ++i;
        }
        if (i < s.size() && (s.at(i) == u'e' || s.at(i) == u'E')) {
            integral = false;
            ++i;
            if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
                ++i;
            if (!digit())
                fail("Invalid number");
            while (digit())
                ++i;
        }
        const std::string text = s.mid(start, i - start).toStdString();
        Node n;
        // 9223372036854775807 still becomes an Integer. One more no longer fits qint64, so
        // from_chars reports an error and the same text falls through to Double, with a double's
        // precision.
        if (integral) {
            qint64 v = 0;
            const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
            if (res.ec == std::errc() && res.ptr == text.data() + text.size()) {
                n.type = Node::Type::Integer;
                n.integer = v;
                return n;
            }
        }
        n.type = Node::Type::Double;
        n.number = std::strtod(text.c_str(), nullptr);
        return n;
    }

    // Expects i on the opening quote, which both callers have checked, and leaves it just past the
    // closing one. Member names and text values are decoded alike.
    QString string()
    {
        ++i; // opening quote
        QString out;
        for (;;) {
            if (i >= s.size())
                fail("Unterminated string");
            const char16_t c = s.at(i).unicode();
            ++i;
            if (c == '"')
                return out;
            // Line breaks, tabs and other characters below 0x20 must be written as escapes inside
            // a string; raw ones are an error.
            if (c < 0x20)
                fail("Control character in string");
            if (c != '\\') {
                out.append(QChar(c));
                continue;
            }
            if (i >= s.size())
                fail("Unterminated string");
            const char16_t e = s.at(i).unicode();
            ++i;
            switch (e) {
            case '"': out.append(u'"'); break;
            case '\\': out.append(u'\\'); break;
            case '/': out.append(u'/'); break;
            case 'b': out.append(u'\b'); break;
            case 'f': out.append(u'\f'); break;
            case 'n': out.append(u'\n'); break;
            case 'r': out.append(u'\r'); break;
            case 't': out.append(u'\t'); break;
            case 'u': {
                if (s.size() - i < 4)
                    fail("Invalid unicode escape");
                bool ok = false;
                const uint code = s.mid(i, 4).toUInt(&ok, 16);
                if (!ok)
                    fail("Invalid unicode escape");
                i += 4;
                out.append(QChar(char16_t(code)));
                break;
            }
            default:
                fail("Invalid escape");
            }
        }
    }
};

// Appends to out while descending, so a throw leaves out half written. write() keeps that text in
// a local variable, and its callers see only the exception.
void writeValue(const QJsonValue &v, QString &out)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += QStringLiteral("null");
        return;
    case QJsonValue::Bool:
        out += v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return;
    case QJsonValue::Double: {
        // The variant's type tells how the number is held: a whole number arrives as LongLong and
        // is written "100", while a double of the same size goes through standardNumberText and
        // becomes "100.0".
        const QVariant var = v.toVariant();
        if (var.typeId() == QMetaType::LongLong) {
            out += QString::number(var.toLongLong());
            return;
        }
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw JsonError("Converting object to an encodable object failed: " + standardNumberText(d).toStdString());
        out += standardNumberText(d);
        return;
    }
    case QJsonValue::String:
        out += quote(v.toString());
        return;
    case QJsonValue::Array: {
        out += u'[';
        bool first = true;
        for (const QJsonValue &e : v.toArray()) {
            if (!first)
                out += u',';
            first = false;
            writeValue(e, out);
        }
        out += u']';
        return;
    }
    case QJsonValue::Object: {
        out += u'{';
        const QJsonObject o = v.toObject();
        bool first = true;
        // The members come in the key order of QJsonObject, not in the order they were inserted.
        // Where order matters, use writeStringObject.
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!first)
                out += u',';
            first = false;
            out += quote(it.key());
            out += u':';
            writeValue(it.value(), out);
        }
        out += u'}';
        return;
    }
    }
}

} // namespace

// Searches from the back, so {"a":1,"a":2} gives 2. A missing name gives a null pointer, whereas a
// member written as null gives a Node of type Null; callers must test for both. The pointer refers
// into this node and lasts only while its object list is unchanged.
const Node *Node::member(const QString &key) const
{
    for (auto it = object.rbegin(); it != object.rend(); ++it)
        if (it->first == key)
            return &it->second;
    return nullptr;
}

// Converts recursively. Integer is handed over as qint64 and Double as double, so that write() can
// still tell them apart.
QJsonValue Node::toQJsonValue() const
{
    switch (type) {
    case Type::Null: return QJsonValue(QJsonValue::Null);
    case Type::Bool: return QJsonValue(boolean);
    case Type::Integer: return QJsonValue(integer);
    case Type::Double: return QJsonValue(number);
    case Type::String: return QJsonValue(string);
    case Type::Array: {
        QJsonArray a;
        for (const Node &e : array)
            a.append(e.toQJsonValue());
        return a;
    }
    case Type::Object: {
        QJsonObject o;
        // insert replaces an earlier value of the same name, so the last duplicate wins here just
        // as in member().
        for (const auto &[k, e] : object)
            o.insert(k, e.toQJsonValue());
        return o;
    }
    }
    return {};
}

Node parse(const QString &text)
{
    return Parser(text).parseDocument();
}

// Copies the text unit by unit between quotes and escapes only what the three special branches
// catch; a slash or an accented letter passes unchanged. The reserved size is exact when nothing
// needs escaping.
QString quote(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    const qsizetype n = text.size();
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = text.at(k).unicode();
        auto escapeU = [&](char16_t code) {
            out += QStringLiteral("\\u");
            out += QChar(hex[(code >> 12) & 0xf]);
            out += QChar(hex[(code >> 8) & 0xf]);
            out += QChar(hex[(code >> 4) & 0xf]);
            out += QChar(hex[code & 0xf]);
        };
        if (c == '"' || c == '\\') {
            out += u'\\';
            out += QChar(c);
        } else if (c < 0x20) {
            switch (c) {
            case '\b': out += QStringLiteral("\\b"); break;
            case '\t': out += QStringLiteral("\\t"); break;
            case '\n': out += QStringLiteral("\\n"); break;
            case '\f': out += QStringLiteral("\\f"); break;
            case '\r': out += QStringLiteral("\\r"); break;
            default: escapeU(c);
            }
        } else if (QChar::isHighSurrogate(c)) {
            // A high surrogate is copied only together with its low partner, and ++k steps over
            // that partner so that the loop doesn't meet it alone and escape it. The k + 1 < n
            // test keeps a high surrogate at the very end from reading past the text.
            if (k + 1 < n && QChar::isLowSurrogate(text.at(k + 1).unicode())) {
                out += QChar(c);
                out += text.at(++k);
            } else {
                escapeU(c);
            }
        } else if (QChar::isLowSurrogate(c)) {
            escapeU(c);
        } else {
            out += QChar(c);
        }
    }
    out += u'"';
    return out;
}

QString write(const QJsonValue &value)
{
    QString out;
    writeValue(value, out);
    return out;
}

// Keeps duplicates as well as order: the pairs (b, 1), (a, 2) give {"b":"1","a":"2"}. An empty
// list gives {}.
QString writeStringObject(const QList<std::pair<QString, QString>> &members)
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto &[k, v] : members) {
        if (!first)
            out += u',';
        first = false;
        out += quote(k);
        out += u':';
        out += quote(v);
    }
    out += u'}';
    return out;
}

QString writeStringArray(const QList<QString> &items)
{
    QString out = QStringLiteral("[");
    bool first = true;
    for (const QString &v : items) {
        if (!first)
            out += u',';
        first = false;
        out += quote(v);
    }
    out += u']';
    return out;
}

} // namespace cv::json
