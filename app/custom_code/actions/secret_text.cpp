/*
 * Overwrites secret buffers before they are released.
 */
#include "secret_text.h"

namespace pelko::services {

void wipeText(QString &text)
{
    // Filling a shared buffer would detach first and blank only the new copy, so a shared one is
    // just let go.
    if (text.isDetached())
        text.fill(QChar(u'\0'));
    text.clear();
}

void wipeBytes(QByteArray &bytes)
{
    if (bytes.isDetached())
        bytes.fill('\0');
    bytes.clear();
}

SecretUtf8::SecretUtf8(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    m_text.assign(utf8.constData(), size_t(utf8.size()));
    // The conversion's own buffer holds the secret too.
    wipeBytes(utf8);
}

SecretUtf8::SecretUtf8(const std::string &text) : m_text(text) {}

SecretUtf8::~SecretUtf8()
{
    chainlib::secureWipe(m_text);
}

chainlib::ByteView SecretUtf8::view() const
{
    return chainlib::asBytes(m_text);
}

} // namespace pelko::services
