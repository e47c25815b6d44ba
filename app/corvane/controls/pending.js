.pragma library

// Calls done() once an action's result settles and returns true, or returns false when the result
// is not a task. Native tasks (QmlTask, the router's pending result) take one callback and never
// reject; a Promise or a script thenable also gets failed().
function settle(result, done, failed) {
    if (!result || typeof result.then !== "function")
        return false;
    if (result.then.length >= 2)
        result.then(done, failed);
    else
        result.then(done);
    return true;
}
