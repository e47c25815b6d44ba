/*
 * Pins down who ends a model's life: a page's model is disposed with the page, while one handed
 * down by a parent model through a wrapper is only let go by the view and stays ready for the
 * next. The tests put views under a wrapper, fetch the model through them and compare its owner
 * and its count of initState and dispose calls. Others cover update callbacks, state changes once
 * the view is gone, and a keyed set of row models that a flush brings up to date after each pass.
 */
#include "test_models.h"

#include "corvane/model/corvane_view.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>
#include <memory>

namespace {
// A view item that presents itself as the view type of CountingModel.
std::unique_ptr<QQuickItem> countingView(QQuickItem *parent = nullptr)
{
    auto item = std::make_unique<QQuickItem>(parent);
    // QQuickItem declares no viewName, so this adds a dynamic property and the item needs no class
    // of its own.
    item->setProperty("viewName", QStringLiteral("CountingWidget"));
    return item;
}
} // namespace

TEST(ModelLifecycle, HandedDownModelIsNotInitialisedTwiceAndRecordsTheNewView)
{
    QQuickItem page;
    ParentModel parent;
    // Runs ParentModel::initState, which creates the child and the row set; both are null until
    // then.
    parent.init(&page);
    ASSERT_NE(parent.child, nullptr);
    EXPECT_EQ(parent.child->inits, 1);
    EXPECT_EQ(parent.child->ownerView(), nullptr) << "the parent's context is not the child's view";
    EXPECT_EQ(parent.child->parent(), &parent) << "the parent model owns the child";

    WrapWithModel wrap(&page);
    wrap.setModel(parent.child);
    EXPECT_FALSE(parent.child->disposeWithView());

    // The view is a child item of the wrapper, so createModel finds the handed-down model instead
    // of making one.
    auto first = countingView(&wrap);
    CountingModel *got = createModel<CountingModel>(first.get());
    EXPECT_EQ(got, parent.child);
    EXPECT_EQ(got->ownerView(), first.get());

    // The component's view is recreated: same model, no second initState, new owner.
    got->maybeDispose();
    first.reset();
    auto second = countingView(&wrap);
    CountingModel *again = createModel<CountingModel>(second.get());
    EXPECT_EQ(again, parent.child);
    EXPECT_EQ(again->inits, 1);
    EXPECT_EQ(again->ownerView(), second.get());
    EXPECT_EQ(again->disposes, 0);

    // The owning parent is what ends the child: its dispose calls disposeModel on it, taking the
    // count from 0 to 1.
    parent.disposeModel();
    EXPECT_EQ(parent.child->disposes, 1);
}

TEST(ModelLifecycle, MaybeDisposeDisposesOnlyModelsNoParentOwns)
{
    struct Case
    {
        bool wrapped;
        int expectedDisposes;
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        QQuickItem root;
        WrapWithModel wrap(&root);
        auto *model = new CountingModel(&root);
        if (c.wrapped)
            wrap.setModel(model);
        auto view = countingView(c.wrapped ? static_cast<QQuickItem *>(&wrap) : &root);
        // Without a wrapper a type name and a factory are passed; the factory returns the model
        // made above, so both cases can compare the same pointer.
        CountingModel *m = c.wrapped ? createModel<CountingModel>(view.get())
                                     : static_cast<CountingModel *>(createModel(view.get(), "CountingModel", [&] { return model; }));
        ASSERT_EQ(m, model);
        EXPECT_EQ(m->ownerView(), view.get());
        m->maybeDispose();
        EXPECT_EQ(m->disposes, c.expectedDisposes) << "wrapped=" << c.wrapped;
        EXPECT_EQ(m->ownerView(), nullptr);
        // A second call may not dispose again: the bare model already stands at 1, and 2 would
        // fail.
        m->maybeDispose();
        EXPECT_LE(m->disposes, 1) << "dispose runs once";
    }
}

TEST(ModelLifecycle, OnUpdateFollowsUpdateOnChangeButUpdatePageAlwaysCalls)
{
    CountingModel m;
    int calls = 0;
    // The flag decides whether onUpdate may call the callback. With false the count stays 0 after
    // onUpdate, and updatePage still brings it to 1.
    m.setOnUpdate([&] { ++calls; }, false);
    m.onUpdate();
    EXPECT_EQ(calls, 0);
    bool changed = false;
    m.updatePage([&] { changed = true; });
    EXPECT_TRUE(changed);
    EXPECT_EQ(calls, 1);
    // This callback replaces the first one; if both ran, the count would reach 3 instead of 2.
    m.setOnUpdate([&] { ++calls; }, true);
    m.onUpdate();
    EXPECT_EQ(calls, 2);
}

TEST(ModelLifecycle, SafeSetStateDoesNothingOnceTheViewIsGone)
{
    auto view = std::make_unique<CorvaneView>();
    view->setViewName(QStringLiteral("CountingWidget"));
    view->setModelType(QStringLiteral("CountingModel"));
    CorvaneView::registerModelType("CountingModel", [] { return new CountingModel; });
    // A QPointer turns null when the model is destroyed, so the second safeSetState is handed a
    // null model and must return false without running its function.
    QPointer<CorvaneModel> model = view->model();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->ownerView(), view.get());
    int runs = 0;
    EXPECT_TRUE(ScreenStateExt::safeSetState(model, [&] { ++runs; }));
    // Read while the model exists, since it is gone by the time the value is checked.
    const int revision = model ? model->revision() : -1;
    view.reset(); // a page's end disposes its model; the object goes with the view
    EXPECT_FALSE(ScreenStateExt::safeSetState(model, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_GT(revision, 0);
}

TEST(ModelLifecycle, PageEndDisposesItsModelAndComponentEndOnlyForgetsAWrappedOne)
{
    CorvaneView::registerModelType("CountingModel", [] { return new CountingModel; });
    int disposed = 0;
    {
        CorvaneView page;
        page.setIsPage(true);
        page.setModelType(QStringLiteral("CountingModel"));
        // Counted through a signal because the model ends with the page, before its own counter
        // could be read.
        QObject::connect(page.model(), &CorvaneModel::disposed, [&] { ++disposed; });
    }
    EXPECT_EQ(disposed, 1);

    QQuickItem root;
    WrapWithModel wrap(&root);
    // On the stack, so the component may clear its ownership of this model but must not delete it.
    CountingModel held;
    wrap.setModel(&held);
    {
        CorvaneView component(&wrap);
        component.setViewName(QStringLiteral("CountingWidget"));
        component.setModelType(QStringLiteral("CountingModel"));
        EXPECT_EQ(component.model(), &held);
        EXPECT_EQ(held.ownerView(), &component);
    }
    EXPECT_EQ(held.disposes, 0);
    EXPECT_EQ(held.ownerView(), nullptr);
}

TEST(DynamicModels, RowsKeepTheirModelsWhileShownAndLoseThemWhenGoneOrReKeyed)
{
    QQuickItem page;
    ParentModel parent;
    parent.init(&page);
    CorvaneDynamicModels *rows = parent.rows;

    // Plain objects stand for the list's rows: a row counts as shown while its object lives, so
    // reset() is what removes it.
    auto a = std::make_unique<QObject>(), b = std::make_unique<QObject>(), c = std::make_unique<QObject>();
    auto *ma = rows->acquire(QStringLiteral("a"), 0, a.get());
    auto *mb = rows->acquire(QStringLiteral("b"), 1, b.get());
    auto *mc = rows->acquire(QStringLiteral("c"), 2, c.get());
    rows->flush();
    EXPECT_EQ(rows->count(), 3);

    // Row b removed: after the pass its model is dropped and disposed, the others stay.
    QPointer<CorvaneModel> droppedB = mb;
    b.reset();
    rows->flush();
    // No event loop runs here, so deferred deletes are delivered by hand before the pointer is
    // checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(rows->contains(QStringLiteral("b")));
    EXPECT_EQ(rows->indexOf(QStringLiteral("b")), -1);
    EXPECT_TRUE(droppedB.isNull());
    EXPECT_EQ(rows->modelFor(QStringLiteral("a")), ma);
    EXPECT_EQ(rows->modelFor(QStringLiteral("c")), mc);

    // Row c now shows item d: c's model goes, d gets a new one; a row added keeps the others.
    auto *md = rows->acquire(QStringLiteral("d"), 1, c.get());
    auto e = std::make_unique<QObject>();
    auto *me = rows->acquire(QStringLiteral("e"), 2, e.get());
    rows->flush();
    EXPECT_FALSE(rows->contains(QStringLiteral("c")));
    EXPECT_NE(md, mc);
    EXPECT_NE(me, nullptr);
    EXPECT_EQ(rows->modelFor(QStringLiteral("a")), ma);
    EXPECT_EQ(rows->keys(), (QStringList{QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("e")}));

    // The same key twice in one pass: one model, the later position.
    EXPECT_EQ(rows->getModel(QStringLiteral("a"), 5), ma);
    EXPECT_EQ(rows->getModel(QStringLiteral("a"), 7), ma);
    EXPECT_EQ(rows->indexOf(QStringLiteral("a")), 7);
    rows->flush();

    // A list rebuilt through getModel alone (no row objects): a key not asked for is dropped.
    a.reset();
    c.reset();
    e.reset();
    // Only a is asked for in this pass and the row objects are gone, so d and e fall out while a
    // keeps its first model.
    rows->getModel(QStringLiteral("a"), 0);
    rows->flush();
    EXPECT_EQ(rows->keys(), QStringList{QStringLiteral("a")});

    parent.disposeModel();
    EXPECT_EQ(static_cast<CountingModel *>(ma)->disposes, 1);
}
