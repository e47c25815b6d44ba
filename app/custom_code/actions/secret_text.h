#pragma once
// Byte buffers for passwords and phrases that are overwritten when they go.

#include <chainlib/bytes.h>

#include <QByteArray>
#include <QString>

namespace pelko::services {

// Overwrites the text's buffer when it is not shared, then empties it.
void wipeText(QString &text);
void wipeBytes(QByteArray &bytes);

// The UTF-8 bytes of a secret text, wiped on destruction.
class SecretUtf8
{
public:
    explicit SecretUtf8(const QString &text);
    explicit SecretUtf8(const std::string &text);
    ~SecretUtf8();
    SecretUtf8(const SecretUtf8 &) = delete;
    SecretUtf8 &operator=(const SecretUtf8 &) = delete;
    chainlib::ByteView view() const;
    const std::string &str() const { return m_text; }

private:
    std::string m_text;
};

} // namespace pelko::services
