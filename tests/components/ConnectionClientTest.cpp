/*
 * Checks how commands, queries and metadata components attach to a connection and which
 * transaction they then use. Clients() wraps each kind in a record of functions, so that one loop
 * body can drive all three through data::TComponent. The tests follow a client through changes of
 * connection and transaction, through the destruction of either, and through joining and leaving
 * from several threads.
 */
#include "components/uDAMetaData.h"
#include "components/uDATransaction.h"
#include "components/uMyCommand.h"
#include "components/uMyConnection.h"
#include "components/uMyQuery.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace components {
namespace {

// A connection that runs several transactions at once, so that a client's own transaction counts.
class MultiTransactionConnection : public TMyConnection {
public:
    bool IsMultipleTransactionsSupported() const override { return true; }
};

// Lists UsedTransaction in its public section so that the lambda in Clients() can call it, and
// inherits the constructors because ClientOf creates each kind with a null argument.
class OpenCommand : public TMyCommand {
public:
    using TMyCommand::TMyCommand;
    using TMyCommand::UsedTransaction;
};

// A client of each kind, seen through what the three share.
struct Client {
    const char* name;
    std::function<std::unique_ptr<data::TComponent>()> create;
    std::function<void(data::TComponent&, TMyConnection*)> setConnection;
    std::function<void(data::TComponent&, TDATransaction*)> setTransaction;
    std::function<TDATransaction*(data::TComponent&)> used;
};

template <class T, class Used>
Client ClientOf(const char* name, Used used) {
    // The casts are unchecked, so a component may go only to the functions of the entry that
    // created it. The callable is captured by copy because the record outlives this call.
    return {name, [] { return std::make_unique<T>(nullptr); },
            [](data::TComponent& c, TMyConnection* v) { static_cast<T&>(c).SetConnection(v); },
            [](data::TComponent& c, TDATransaction* v) { static_cast<T&>(c).SetTransaction(v); },
            [used](data::TComponent& c) { return used(static_cast<T&>(c)); }};
}

std::vector<Client> Clients() {
    return {ClientOf<OpenCommand>("command", [](OpenCommand& c) { return c.UsedTransaction(); }),
            ClientOf<TMyQuery>("query", [](TMyQuery& c) { return c.UsedTransaction(); }),
            ClientOf<TDAMetaData>("metadata", [](TDAMetaData& c) { return c.UsedTransaction(); })};
}

TEST(ConnectionClientTest, OwnTransactionCountsOnlyWhereTheConnectionRunsSeveral) {
    for (const Client& kind : Clients()) {
        SCOPED_TRACE(kind.name);
        TMyConnection single;
        MultiTransactionConnection multi;
        TMyTransaction own(nullptr);
        // Declared last, so the client is destroyed before the transaction and the connections it
        // was given.
        std::unique_ptr<data::TComponent> client = kind.create();
        EXPECT_EQ(kind.used(*client), nullptr);

        kind.setConnection(*client, &multi);
        // Without an own transaction the connection's current one serves, also where several run.
        EXPECT_EQ(kind.used(*client), multi.CurrentTransaction());
        kind.setTransaction(*client, &own);
        EXPECT_EQ(kind.used(*client), &own);

        // The own transaction is still set, but this connection does not run several, so it is
        // passed over.
        kind.setConnection(*client, &single);
        EXPECT_EQ(kind.used(*client), single.CurrentTransaction());
    }
}

TEST(ConnectionClientTest, RemovedConnectionAndTransactionAreForgotten) {
    for (const Client& kind : Clients()) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<data::TComponent> client = kind.create();
        auto connection = std::make_unique<MultiTransactionConnection>();
        auto own = std::make_unique<TMyTransaction>(nullptr);
        kind.setConnection(*client, connection.get());
        kind.setTransaction(*client, own.get());

        // The transaction goes first, while the connection lives on, so that the fallback to the
        // connection's current one can be seen.
        own.reset();
        EXPECT_EQ(kind.used(*client), connection->CurrentTransaction());
        connection.reset();
        EXPECT_EQ(kind.used(*client), nullptr);
    }
}

TEST(ConnectionClientTest, AnotherConnectionTakesTheRegistration) {
    TMyConnection first;
    TMyConnection second;
    TMyQuery query(nullptr);
    query.SetConnection(&first);
    EXPECT_EQ(first.DataSetCount(), 1);
    // No detach comes in between: setting the second connection must also take the query out of
    // the first one's count.
    query.SetConnection(&second);
    EXPECT_EQ(first.DataSetCount(), 0);
    EXPECT_EQ(second.DataSetCount(), 1);
    query.SetConnection(nullptr);
    EXPECT_EQ(second.DataSetCount(), 0);
}

// Results of a run are freed by the user interface while the run's thread makes new ones on the
// same connection: joining and leaving must not race.
TEST(ConnectionClientTest, ClientsComeAndGoOnSeveralThreadsAtOnce) {
    for (const Client& kind : Clients()) {
        SCOPED_TRACE(kind.name);
        TMyConnection connection;
        std::vector<std::thread> threads;
        // Four threads of 2000 rounds make 8000 clients per kind on one connection. The captured
        // references stay valid because the threads are joined within the same iteration.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    std::unique_ptr<data::TComponent> client = kind.create();
                    // The client is destroyed at the end of the round without being detached, so
                    // its destruction has to do the leaving.
                    kind.setConnection(*client, &connection);
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(connection.DataSetCount(), 0);
        EXPECT_TRUE(connection.SQLClients().empty());
    }
}

} // namespace
} // namespace components
