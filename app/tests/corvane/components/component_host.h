#pragma once

#include "corvane/model/corvane_view.h"
#include "corvane/timer/corvane_clock.h"

#include <QQuickItem>

#include <memory>

// A component as an embedding page builds it: the page's model is handed down through a
// WrapWithModel to a view item of the component's view type. Counts the page refreshes that the
// component's onUpdate asks for.
template<class M>
struct ComponentHost
{
    explicit ComponentHost(const QString &viewName, bool updateOnChange = true)
        : viewName(viewName)
    {
        CorvaneClock::useManualTime(true);
        wrap = std::make_unique<WrapWithModel>(&page);
        model = new M(&page);
        model->setOnUpdate([this] { ++pageRefreshes; }, updateOnChange);
        model->setDisposeWithView(false);
        mount();
    }
    ~ComponentHost()
    {
        view.reset();
        wrap.reset();
    }
    // Builds the component's view (again) at the same place with the same model.
    void mount()
    {
        view = std::make_unique<CorvaneView>(wrap.get());
        view->setProperty("viewName", viewName);
        wrap->setModel(model);
        model->setOnUpdate([this] { ++pageRefreshes; }, true);
        CorvaneModel *got = createModel(view.get(), M::staticMetaObject.className(), [] { return new M; });
        Q_ASSERT(got == model);
        (void)got;
    }
    // The component's view is removed (its view state ends).
    void unmount()
    {
        model->forgetView(view.get());
        model->maybeDispose();
        view.reset();
    }

    QString viewName;
    QQuickItem page;
    std::unique_ptr<WrapWithModel> wrap;
    std::unique_ptr<CorvaneView> view;
    M *model = nullptr;
    int pageRefreshes = 0;
};
