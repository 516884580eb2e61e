/*
 * Drives rt::Winsock against a local QTcpServer, counting its signals in lambdas and letting the
 * event loop run through waitUntil until a condition holds. The first test connects, sends bytes
 * with a zero inside, reads the peer's reply through DataArrival and GetData, and expects Closed
 * once the peer disconnects, with no Error. The second expects a refused port to give one Error
 * and the sckError state. It then reuses the same object for a working connection that Close ends
 * with no event.
 */
#include "runtime/winsock.h"
#include "tests/support/refused_port.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the event loop in 5 ms slices and gives up after 5000 ms, so a signal that never comes
// fails the test instead of hanging it.
bool waitUntil(const std::function<bool()>& pred) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

TEST(Winsock, ConnectSendReceiveAndTheOtherSideClosing) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  rt::Winsock sck;
  int connected = 0, closed = 0, errors = 0;
  QByteArray got;
  QObject::connect(&sck, &rt::Winsock::Connected, [&] { ++connected; });
  QObject::connect(&sck, &rt::Winsock::DataArrival, [&](qint64 n) {
    EXPECT_GT(n, 0);
    got += sck.GetData();
  });
  QObject::connect(&sck, &rt::Winsock::Closed, [&] { ++closed; });
  QObject::connect(&sck, &rt::Winsock::Error, [&](int, const QString&) { ++errors; });
  sck.RemoteHost = QStringLiteral("127.0.0.1");
  sck.RemotePort = server.serverPort();
  sck.Connect();
  ASSERT_TRUE(waitUntil([&] { return connected == 1 && server.hasPendingConnections(); }));
  EXPECT_EQ(sck.State(), rt::sckConnected);
  QPointer<QTcpSocket> peer = server.nextPendingConnection();
  // The explicit length 3 keeps the zero byte; without it the array would stop at the zero and
  // hold only "A".
  sck.SendData(QByteArray("A\0B", 3));
  ASSERT_TRUE(waitUntil([&] { return peer->bytesAvailable() == 3; }));
  EXPECT_EQ(peer->readAll(), QByteArray("A\0B", 3));
  peer->write("reply");
  ASSERT_TRUE(waitUntil([&] { return got == "reply"; }));
  peer->disconnectFromHost();
  ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
  EXPECT_EQ(errors, 0);
}

TEST(Winsock, RefusedConnectionIsAnErrorAndCloseIsSilent) {
  const testsupport::RefusedPort refused;
  const quint16 port = refused.port();
  ASSERT_NE(port, 0);
  rt::Winsock sck;
  int errors = 0, events = 0;
  QObject::connect(&sck, &rt::Winsock::Error, [&](int, const QString&) { ++errors; });
  // One counter takes both Connected and the Closed connected below, so events reads 1 after
  // connecting and still 1 after Close.
  QObject::connect(&sck, &rt::Winsock::Connected, [&] { ++events; });
  sck.RemoteHost = QStringLiteral("127.0.0.1");
  sck.RemotePort = port;
  sck.Connect();
  ASSERT_TRUE(waitUntil([&] { return errors == 1; }));
  EXPECT_EQ(sck.State(), rt::sckError);

  // Close drops a connection without any event following.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  sck.RemotePort = server.serverPort();
  QObject::connect(&sck, &rt::Winsock::Closed, [&] { ++events; });
  sck.Connect();
  ASSERT_TRUE(waitUntil([&] { return events == 1; }));
  sck.Close();
  // One more turn of the loop lets any event queued by Close arrive before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(events, 1);
  EXPECT_EQ(sck.State(), rt::sckClosed);
}

}  // namespace
