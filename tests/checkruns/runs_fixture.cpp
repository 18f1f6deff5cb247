// A test program for the check of CTest runs (CheckRuns.cmake): a function
// run whole and a function of two rows. The check only lists them; they
// are never run.
#include <QtTest>

class RunsFixture : public QObject
{
    Q_OBJECT

private slots:
    void whole() {}

    void rows_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("first") << 1;
        QTest::newRow("second, of two") << 2;
    }

    void rows() {}
};

QTEST_APPLESS_MAIN(RunsFixture)
#include "runs_fixture.moc"
