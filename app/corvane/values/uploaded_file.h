#pragma once
// A file picked or uploaded by the user (name, contents, image size and blur hash).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>

class CVUploadedFile
{
public:
    CVUploadedFile();
    CVUploadedFile(std::optional<QString> name, QByteArray bytes, std::optional<double> height = {},
                   std::optional<double> width = {}, std::optional<QString> blurHash = {});

    const std::optional<QString> &name() const { return m_name; }
    const QByteArray &bytes() const { return *m_bytes; }
    std::optional<double> height() const { return m_height; }
    std::optional<double> width() const { return m_width; }
    const std::optional<QString> &blurHash() const { return m_blurHash; }

    // JSON object with "name", "bytes" (array of 0..255), "height", "width", "blurHash";
    // absent values as null.
    QString serialize() const;
    // Reads serialize()'s form. "height"/"width" must be written with a fraction ("100.0", not
    // "100"). Throws std::invalid_argument on any mismatch.
    static CVUploadedFile deserialize(const QString &text);

    // "CVUploadedFile(name: a, bytes: 3, height: null, width: null, blurHash: null,)"
    QString toString() const;

    // Equal when the texts and sizes match and both hold the very same byte buffer (copies of
    // one file share it); contents are not compared.
    bool operator==(const CVUploadedFile &o) const;
    const void *bufferIdentity() const { return m_bytes.get(); }

private:
    std::optional<QString> m_name;
    std::shared_ptr<const QByteArray> m_bytes;
    std::optional<double> m_height;
    std::optional<double> m_width;
    std::optional<QString> m_blurHash;
};

size_t qHash(const CVUploadedFile &value, size_t seed = 0) noexcept;
