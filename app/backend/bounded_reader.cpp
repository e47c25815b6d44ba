#include "backend/bounded_reader.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <utility>

namespace pelko::net {

namespace {

constexpr qint64 kReadBufferBytes = 256 << 10;

} // namespace

BoundedReader::BoundedReader(QNetworkReply *reply, const ReplyLimits &limits)
    : m_reply(reply), m_maxBytes(limits.maxBytes), m_progress(std::make_shared<Progress>())
{
    reply->setReadBufferSize(kReadBufferBytes);
    const auto stop = [reply, progress = m_progress](ReplyEnd why) {
        if (!reply->isRunning())
            return;
        progress->stoppedFor = why;
        reply->abort();
    };
    const qint64 max = limits.maxBytes;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, max, stop] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > max)
            stop(ReplyEnd::TooLarge);
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, max, stop, progress = m_progress] {
        progress->body += reply->read(max + 1 - progress->body.size());
        if (progress->body.size() > max)
            stop(ReplyEnd::TooLarge);
    });
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [stop] { stop(ReplyEnd::TimedOut); });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(limits.deadline);
}

ReplyEnd BoundedReader::end() const
{
    if (m_progress->stoppedFor)
        return *m_progress->stoppedFor;
    if (!m_reply)
        return ReplyEnd::NoAnswer;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return ReplyEnd::NoAnswer;
    const QNetworkReply::NetworkError error = m_reply->error();
    if (error != QNetworkReply::NoError) {
        // Qt reports an error status as an error of its own (404 as ContentNotFoundError), and
        // that is still the host's answer. A success status with an error, or a connection or
        // proxy error (codes below 200), means the body was cut off or broken.
        const int code = status.toInt();
        const bool errorOfTheStatus = (code < 200 || code > 299) && error >= QNetworkReply::ContentAccessDenied
                                      && error != QNetworkReply::ProtocolFailure;
        if (!errorOfTheStatus)
            return ReplyEnd::NoAnswer;
    }
    // What arrived after the last readyRead still counts against the limit.
    if (m_progress->body.size() + m_reply->bytesAvailable() > m_maxBytes)
        return ReplyEnd::TooLarge;
    return ReplyEnd::Answered;
}

QByteArray BoundedReader::body()
{
    if (m_reply)
        m_progress->body += m_reply->read(m_maxBytes + 1 - m_progress->body.size());
    return std::exchange(m_progress->body, {});
}

} // namespace pelko::net
