.pragma library
// TestCase's tryCompare and tryVerify, waiting by counted polls rather than by the clock: on a
// loaded machine each poll takes longer, and so does the wait, so nothing fails for being late.

const kPolls = 2000;
const kPollMs = 5;

function tryCompare(test, obj, property, expected) {
    for (let i = 0; i < kPolls && !test.qtest_compareInternal(obj[property], expected); ++i)
        test.wait(kPollMs);
    test.compare(obj[property], expected, property);
}

function tryVerify(test, check) {
    for (let i = 0; i < kPolls && !check(); ++i)
        test.wait(kPollMs);
    test.verify(check());
}
