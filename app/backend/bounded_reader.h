#pragma once
// The limits every answer of the hosted backend and the market-data service is read under. Both
// hosts are untrusted: one that drips its answer a byte at a time must not hold a caller (the Load
// page) past a deadline for the whole request, which an idle time-out alone never enforces while
// bytes trickle in; and one that sends a huge answer is cut off while it is read, not after Qt
// buffered all of it.

#include <QByteArray>
#include <QPointer>
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkReply;

namespace pelko::net {

struct ReplyLimits
{
    std::chrono::milliseconds deadline;  // for the whole request: connection, headers and body
    qint64 maxBytes;                     // of the body, announced or received
};

enum class ReplyEnd {
    Answered,  // a complete HTTP answer: its status and body may be read
    NoAnswer,  // refused, unreachable, cut off or broken: nothing in it is an answer
    TimedOut,  // the deadline passed
    TooLarge,  // the body passed its limit
};

// Reads a reply just issued under the limits: the body is taken out as it arrives, so the network
// thread (held to a small read buffer) never runs far ahead, and the reply is aborted once the
// deadline passes or the body passes maxBytes.
class BoundedReader
{
public:
    BoundedReader(QNetworkReply *reply, const ReplyLimits &limits);

    // How the finished reply ended. One that ended with a network error is never an answer, even
    // when a status line and part of a body had already arrived.
    ReplyEnd end() const;
    // The whole body of a finished reply.
    QByteArray body();

private:
    struct Progress
    {
        QByteArray body;
        std::optional<ReplyEnd> stoppedFor;
    };
    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBytes;
    std::shared_ptr<Progress> m_progress;
};

} // namespace pelko::net
