/*
 * Edits the history's filter record by chain and by category and passes the result to the page. A
 * chain tap changes the record and then calls the panel's callback: the inline panel's callback
 * applies the lists at once, while the sheet's just redraws the dialog, which applies them after
 * its wait. Category changes and a reset go to the page through the same notifyPage. initState has
 * to run before attach, because attach connects the inline panel only if it exists by then.
 */
#include "pages/history/history_filter.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/search_sort.h"
#include "corvane/custom_functions/transaction_history.h"
#include "corvane/nav/router.h"
#include "pages/history/history_model.h"
#include "pages/history/history_services.h"

namespace {
CVAppState *appState() { return HistoryServices::current().appState(); }
} // namespace

// --- token panel

void SelectTokensModel::initState(QObject *context)
{
    m_topBarModel = createModel<TopBarModel>(context, this);
    m_searchBarModel = createModel<SearchBarModel>(context, this);
    m_searchBarModel->ensureControllers();
    emit embeddedChanged();
}

void SelectTokensModel::dispose()
{
    if (m_searchBarModel)
        m_searchBarModel->disposeModel();
}

QVariantList SelectTokensModel::chains() const
{
    // Until initState has made the search model the query is empty, and an empty query lists all
    // the supported chains.
    const QString query = m_searchBarModel ? m_searchBarModel->query() : QString();
    QVariantList out;
    for (const auto &chain : appState()->supportedChains())
        if (query.isEmpty() || returnMatch(query, chain->name(), chain->abbreviation()))
            out << cvhandle::wrap(chain);
    return out;
}

void SelectTokensModel::attachToDialog(QObject *owner)
{
    auto *dialog = qobject_cast<TransactionsFilterModel *>(owner);
    if (!dialog)
        return;
    // The callback holds a guarded pointer because the dialog may be destroyed while this model
    // still has the callback.
    QPointer<TransactionsFilterModel> guard(dialog);
    setFilter(dialog->filter());
    // The sheet edits the dialog's record in place; the page hears of it when the sheet closes.
    setOnChange([guard](const TransactionsFilterStructPtr &) {
        if (guard)
            guard->safeSetState();
    });
}

bool SelectTokensModel::isSelected(const QVariant &chain) const
{
    const auto c = cvhandle::chain(chain);
    // The id is optional: a chain without one, or a handle that is no chain, counts as not
    // selected, and toggle ignores it too.
    return m_filter && c && c->id() && m_filter->tokens().contains(*c->id());
}

QString SelectTokensModel::keyOf(const QVariant &chain)
{
    const auto c = cvhandle::chain(chain);
    return c && c->id() ? enumName(*c->id()) : QString();
}

void SelectTokensModel::updateFilterStruct(const std::function<void(TransactionsFilterStruct &)> &change)
{
    if (!m_filter)
        m_filter = std::make_shared<TransactionsFilterStruct>();
    change(*m_filter);
}

void SelectTokensModel::toggle(const QVariant &chain)
{
    const auto c = cvhandle::chain(chain);
    if (!c || !c->id())
        return;
    const Chains id = *c->id();
    updateFilterStruct([id](TransactionsFilterStruct &f) {
        f.updateTokens([id](QList<Chains> &tokens) {
            // removeOne tells whether it found the id, so one call both tests and removes. With
            // tokens [A, B], toggling A gives [B], and toggling it again gives [B, A]: the list
            // keeps the order of the taps.
            if (!tokens.removeOne(id))
                tokens.append(id);
        });
    });
    refresh();
    if (m_onChange)
        m_onChange(m_filter);
}

// --- dialog

void TransactionsFilterModel::initState(QObject *context)
{
    m_selectTokensModel = createModel<SelectTokensModel>(context, this);
    emit embeddedChanged();
}

void TransactionsFilterModel::dispose()
{
    if (m_selectTokensModel)
        m_selectTokensModel->disposeModel();
}

void TransactionsFilterModel::attach(QObject *target)
{
    // The controller doubles as the mark that attach has run; a second call keeps the first page,
    // record and controller.
    if (m_controller)
        return;
    m_target = qobject_cast<TransactionsPageModel *>(target);
    // The page's own record goes first. The stored one serves a dialog without a page, or a page
    // that has no record yet, and must exist then, as its categories are read next.
    m_filter = m_target && m_target->filter() ? m_target->filter() : appState()->transactionsFilter();
    m_controller = new FormFieldController(transactionCategoriesToString(m_filter->categories()), this);
    if (m_selectTokensModel) {
        m_selectTokensModel->setFilter(m_filter);
        QPointer<TransactionsFilterModel> self(this);
        // Each tap in the inline panel applies at once.
        m_selectTokensModel->setOnChange([self](const TransactionsFilterStructPtr &record) {
            if (!self)
                return;
            // Taken back from the panel because its updateFilterStruct makes a new record when it
            // had none.
            self->m_filter = record;
            self->refresh();
            self->notifyPage();
        });
    }
    emit embeddedChanged();
    refresh();
}

void TransactionsFilterModel::notifyPage()
{
    // In a dialog without a page the edits stay in the record and nothing is applied.
    if (m_target && m_filter)
        m_target->applyFilter(m_filter->tokens(), m_filter->categories());
}

void TransactionsFilterModel::updateFilterStruct(const std::function<void(TransactionsFilterStruct &)> &change)
{
    if (!m_filter)
        m_filter = std::make_shared<TransactionsFilterStruct>();
    change(*m_filter);
}

QCoro::QmlTask TransactionsFilterModel::tapToken(qreal windowWidth)
{
    return tapTokenTask(windowWidth);
}

QCoro::Task<> TransactionsFilterModel::tapTokenTask(qreal windowWidth)
{
    // The limit itself belongs to the sheet: a width of 767 opens it, 768 switches the inline
    // panel.
    if (windowWidth > 767) {
        m_showTokens = !m_showTokens;
        refresh();
        co_return;
    }
    QPointer<TransactionsFilterModel> self(this);
    const QVariantMap properties{{QStringLiteral("filterOwner"), QVariant::fromValue<QObject *>(this)},
                                 {QStringLiteral("showTopBar"), true},
                                 {QStringLiteral("title"), QStringLiteral("Tokens")},
                                 {QStringLiteral("searchHint"), QStringLiteral("Search token")},
                                 {QStringLiteral("sheetDraggable"), true}};
    CVPending *sheet =
        CVRouter::instance()->showSheet(cvQmlUrl(QStringLiteral("pages/history/SelectTokensWidget.qml")), properties);
    co_await CVPending::wait(sheet);
    // However the sheet closed, its choices apply now.
    if (!self)
        co_return;
    self->safeSetState();
    self->notifyPage();
}

void TransactionsFilterModel::categoriesChanged(const QStringList &values)
{
    if (!m_controller)
        return;
    m_controller->setValue(values);
    refresh();
    // Read back from the controller, so the record follows what the controller holds and not the
    // raw argument.
    const QList<TransactionCategories> categories = categoriesStringToEnum(m_controller->value());
    updateFilterStruct([&](TransactionsFilterStruct &f) { f.setCategories(categories); });
    refresh();
    notifyPage();
}

void TransactionsFilterModel::reset()
{
    // The group reports the cleared boxes, which applies the current tokens without a category.
    if (m_controller)
        m_controller->setValue({});
    // Both lists are emptied after the controller and handed over last, so the page ends with no
    // filter even if the group's own report still carried the tokens.
    updateFilterStruct([](TransactionsFilterStruct &f) {
        f.setTokens(QList<Chains>());
        f.setCategories(QList<TransactionCategories>());
    });
    refresh();
    notifyPage();
}
