/*
 * Two small models for the lifecycle tests: one counts its own initState and dispose calls, the
 * other builds a counting child and a keyed row set when initialised and ends both when disposed.
 */
#pragma once

#include "corvane/model/corvane_model.h"

// Test models that count their lifecycle calls.
class CountingModel : public CorvaneModel
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit CountingModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    void initState(QObject *) override { ++inits; }
    void dispose() override { ++disposes; }
    int inits = 0;
    int disposes = 0;
};

class ParentModel : public CorvaneModel
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit ParentModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    void initState(QObject *context) override
    {
        child = createModel<CountingModel>(context, this);
        rows = new CorvaneDynamicModels([] { return new CountingModel; }, this);
    }
    void dispose() override
    {
        // child and rows are null until initState has run, so the model must be initialised before
        // it is disposed.
        child->disposeModel();
        rows->dispose();
    }
    CountingModel *child = nullptr;
    CorvaneDynamicModels *rows = nullptr;
};
