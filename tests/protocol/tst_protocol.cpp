#include <QtTest>
class TestProtocol : public QObject { Q_OBJECT private slots: void dummy() {} };
QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
