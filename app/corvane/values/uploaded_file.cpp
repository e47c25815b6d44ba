/*
 * Stores a file's data as JSON text and reads it back, and compares files by the identity of their
 * byte buffer. Copies share one immutable buffer through a shared pointer, so copying is cheap and
 * keeps equality. A file read back gets a new buffer and is therefore unequal to the one that was
 * written, even with the same contents.
 */
#include "corvane/values/uploaded_file.h"

#include "corvane/values/json_text.h"
#include "corvane/values/number_text.h"

#include <QHashFunctions>

#include <functional>

namespace {

QString optionalNumber(const std::optional<double> &v)
{
    return v ? cv::standardNumberText(*v) : QStringLiteral("null");
}

[[noreturn]] void mismatch(const char *what)
{
    throw std::invalid_argument(std::string("Invalid uploaded file: ") + what);
}

// A missing member and a null one both give no value. "100" parses as Integer and is refused,
// "100.0" as Double and is accepted; serialize() meets this because standardNumberText adds the
// ".0".
std::optional<double> fractionalNumber(const cv::json::Node *n, const char *key)
{
    if (!n || n->isNull())
        return std::nullopt;
    if (n->type != cv::json::Node::Type::Double)
        mismatch(key);
    return n->number;
}

} // namespace

// Allocates even for no contents, because bytes() dereferences the pointer unchecked. Two
// default-made files hold separate buffers and so are unequal.
CVUploadedFile::CVUploadedFile() : m_bytes(std::make_shared<const QByteArray>()) {}

CVUploadedFile::CVUploadedFile(std::optional<QString> name, QByteArray bytes, std::optional<double> height,
                               std::optional<double> width, std::optional<QString> blurHash)
    : m_name(std::move(name)),
      m_bytes(std::make_shared<const QByteArray>(std::move(bytes))),
      m_height(height),
      m_width(width),
      m_blurHash(std::move(blurHash))
{
}

QString CVUploadedFile::serialize() const
{
    QString out = QStringLiteral("{\"name\":");
    out += m_name ? cv::json::quote(*m_name) : QStringLiteral("null");
    out += QStringLiteral(",\"bytes\":[");
    for (qsizetype i = 0; i < m_bytes->size(); ++i) {
        if (i)
            out += u',';
        // The cast keeps bytes from 0x80 up positive where char is signed: 0xff is written as 255,
        // not -1.
        out += QString::number(quint8(m_bytes->at(i)));
    }
    out += QStringLiteral("],\"height\":") + optionalNumber(m_height);
    out += QStringLiteral(",\"width\":") + optionalNumber(m_width);
    out += QStringLiteral(",\"blurHash\":");
    out += m_blurHash ? cv::json::quote(*m_blurHash) : QStringLiteral("null");
    out += u'}';
    return out;
}

CVUploadedFile CVUploadedFile::deserialize(const QString &text)
{
    cv::json::Node doc;
    try {
        doc = cv::json::parse(text);
    } catch (const cv::json::JsonError &e) {
        // JsonError is not an invalid_argument, so it is rethrown as one and callers need to catch
        // a single type.
        throw std::invalid_argument(e.what());
    }
    if (!doc.isObject())
        mismatch("not an object");

    // A missing or null name ends up as an empty text, whereas a missing blurHash stays absent.
    QString name;
    if (const auto *n = doc.member(QStringLiteral("name")); n && !n->isNull()) {
        if (!n->isString())
            mismatch("name");
        name = n->string;
    }
    QByteArray bytes;
    if (const auto *b = doc.member(QStringLiteral("bytes")); b && !b->isNull()) {
        if (!b->isArray())
            mismatch("bytes");
        bytes.reserve(qsizetype(b->array.size()));
        for (const auto &e : b->array) {
            if (e.type != cv::json::Node::Type::Integer)
                mismatch("bytes");
            // Keeps the low eight bits instead of refusing larger values: 300 is stored as 44.
            bytes.append(char(e.integer & 0xff));
        }
    }
    const auto height = fractionalNumber(doc.member(QStringLiteral("height")), "height");
    const auto width = fractionalNumber(doc.member(QStringLiteral("width")), "width");
    std::optional<QString> blurHash;
    if (const auto *h = doc.member(QStringLiteral("blurHash")); h && !h->isNull()) {
        if (!h->isString())
            mismatch("blurHash");
        blurHash = h->string;
    }
    return CVUploadedFile(name, bytes, height, width, blurHash);
}

QString CVUploadedFile::toString() const
{
    return QStringLiteral("CVUploadedFile(name: %1, bytes: %2, height: %3, width: %4, blurHash: %5,)")
        .arg(m_name.value_or(QStringLiteral("null")), QString::number(m_bytes->size()), optionalNumber(m_height),
             optionalNumber(m_width), m_blurHash.value_or(QStringLiteral("null")));
}

bool CVUploadedFile::operator==(const CVUploadedFile &o) const
{
    return m_name == o.m_name && m_bytes == o.m_bytes && m_height == o.m_height && m_width == o.m_width
        && m_blurHash == o.m_blurHash;
}

// Hashes the buffer's address rather than its contents, in step with operator==. Absent values
// count as 0, and the order of the calls matters because hashCombine depends on it.
size_t qHash(const CVUploadedFile &value, size_t seed) noexcept
{
    size_t h = seed;
    h = cv::hashCombine(h, value.name() ? qHash(*value.name()) : 0);
    h = cv::hashCombine(h, std::hash<const void *>{}(value.bufferIdentity()));
    h = cv::hashCombine(h, value.height() ? cv::hashDouble(*value.height()) : 0);
    h = cv::hashCombine(h, value.width() ? cv::hashDouble(*value.width()) : 0);
    h = cv::hashCombine(h, value.blurHash() ? qHash(*value.blurHash()) : 0);
    return h;
}
