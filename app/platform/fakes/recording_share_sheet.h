#pragma once

#include "platform/share_sheet.h"

#include <QList>

namespace pelko::platform {

// Test double: records every text offered and where the sheet was anchored; can be made to fail.
class RecordingShareSheet : public ShareSheet
{
public:
    struct Shared
    {
        QString text;
        std::optional<QRectF> origin;
    };
    QList<Shared> shared;
    bool fail = false;

    QCoro::Task<> share(QString text, std::optional<QRectF> origin) override
    {
        if (fail)
            throw ShareError("The share sheet could not be shown");
        shared.append({std::move(text), origin});
        co_return;
    }
};

} // namespace pelko::platform
