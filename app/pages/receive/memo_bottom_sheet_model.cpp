/*
 * Runs the memo entry sheet from its request to its close. open() parks the request in a file-wide
 * table and gives the view only its id; the view collects the request through takeRequest and then
 * has the initial memo put in the field. Continue checks the text against the memo rule, awaits
 * the opener's onMemo and ends on the same close path as close().
 */
#include "pages/receive/memo_bottom_sheet_model.h"

#include "corvane/custom_functions/memo_rule.h"
#include "corvane/nav/router.h"
#include "corvane/timer/debouncer.h"
#include "pages/receive/receive_model.h"
#include "pages/wallets/wallet_screens_services.h"

namespace {
ViewRequests<MemoSheetRequest> &requests()
{
    static ViewRequests<MemoSheetRequest> r;
    return r;
}
} // namespace

MemoBottomSheetModel::MemoBottomSheetModel(QObject *parent)
    : CorvaneModel(parent), m_text(new CVTextController(this)), m_focus(new CVFocusNode(this))
{
}

void MemoBottomSheetModel::initState(QObject *context)
{
    m_topBarModel = createModel<TopBarModel>(context, this);
    emit embeddedChanged();
}

void MemoBottomSheetModel::dispose()
{
    corvane::cancelDebounce(receive::kMemoDebounceKey, this);
    if (m_topBarModel)
        m_topBarModel->disposeModel();
}

QCoro::Task<> MemoBottomSheetModel::open(MemoSheetRequest request)
{
    const int id = requests().submit(std::move(request));
    CVPending *pending = CVRouter::instance()->showSheet(cvQmlUrl(QStringLiteral("pages/receive/MemoBottomSheetWidget.qml")),
                                                         {{QStringLiteral("requestId"), id}});
    co_await CVPending::wait(pending);
    requests().take(id); // the sheet went before its view took the request
}

void MemoBottomSheetModel::takeRequest(int requestId, QQuickItem *view)
{
    m_view = view;
    if (auto request = requests().take(requestId))
        m_request = std::move(*request);
}

void MemoBottomSheetModel::applyInitialMemo()
{
    if (m_request.initialMemo && !m_request.initialMemo->isEmpty())
        m_text->setText(*m_request.initialMemo);
    safeSetState();
}

void MemoBottomSheetModel::memoEdited(const QString &text)
{
    // The text is held at once, so submit reads the latest typing; only the redraw, and the
    // warning with it, waits for the debounce.
    m_text->setText(text);
    corvane::debounce(receive::kMemoDebounceKey, receive::kMemoDebounceMs, this, [this] { safeSetState(); });
}

QCoro::QmlTask MemoBottomSheetModel::submit()
{
    return submitTask();
}

QString MemoBottomSheetModel::memoWarning() const
{
    return memorule::warning(m_text->text());
}

QCoro::Task<> MemoBottomSheetModel::submitTask()
{
    QPointer<MemoBottomSheetModel> self(this);
    const QString memo = m_text->text();
    if (memorule::tooLong(memo)) {
        safeSetState(); // the warning shows at once, also within the field's debounce
        co_return;
    }
    // The callback is copied into the coroutine, so it stays alive even if the model goes during
    // the await.
    if (auto onMemo = m_request.onMemo)
        co_await onMemo(memo);
    if (!self)
        co_return;
    co_await closeTask();
}

QCoro::QmlTask MemoBottomSheetModel::close()
{
    return closeTask();
}

QCoro::Task<> MemoBottomSheetModel::closeTask()
{
    // An opener that sets onClose does the closing itself; the router closes the sheet only when
    // it is unset and the view still exists.
    if (auto onClose = m_request.onClose) {
        co_await onClose();
        co_return;
    }
    if (m_view)
        CVRouter::instance()->closeFor(m_view);
}
