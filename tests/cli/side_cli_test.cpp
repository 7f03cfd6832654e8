// quorvel-cli show / tables on sides that are not FoxPro sources: CSV files
// and SQLite databases named by URIs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>

#include "support/cli_runner.h"
#include "support/python_runner.h"
#include "support/table_builder.h"
#include "support/throwaway_server.h"

namespace quorvel::cli {
namespace {

using ::testing::HasSubstr;

class SideTest : public ::testing::Test {
  protected:
    test::CliRun Cli(const std::vector<std::string>& args) { return test::runCli(args, dir_); }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_.file(name), std::ios::binary) << bytes;
        return dir_.file(name);
    }
    test::TempFolder dir_;
};

TEST_F(SideTest, CsvReadsQuotedLineBreaksNullMarksAndCodePages) {
    const std::string csv = Write("orders.csv",
                                  "\xEF\xBB\xBFid;name;note\r\n"
                                  "1;\"a; \"\"b\"\"\";\"line1\nline2\"\r\n"
                                  "2;NULL;\"\"\r\n");
    const auto run = Cli({"show", "csv:" + csv + "?delimiter=%3B&null=NULL"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "id,name,note\r\n1,\"a; \"\"b\"\"\",\"line1\nline2\"\r\n2,,\r\n");

    Write("latin.csv", "name\n\xE9t\xE9\n");
    const auto latin = Cli({"show", "csv:" + dir_.file("latin.csv") + "?encoding=cp1252"});
    EXPECT_EQ(latin.out, "name\r\n\xC3\xA9t\xC3\xA9\r\n");

    const auto tables = Cli({"tables", "csv:" + csv});
    EXPECT_EQ(tables.out, "orders\n");
}

TEST_F(SideTest, CsvDamageAndBadUrisNameTheProblem) {
    const std::string csv = Write("bad.csv", "a,b\n1,\"open\n");
    const auto open = Cli({"show", "csv:" + csv});
    EXPECT_EQ(open.status, 2);
    EXPECT_THAT(open.err, HasSubstr("line 2: a quoted field runs to the end of the file"));
    Write("short.csv", "a,b\n1\n");
    EXPECT_THAT(Cli({"show", "csv:" + dir_.file("short.csv")}).err,
                HasSubstr("line 2 has 1 fields where the header has 2"));
    EXPECT_THAT(Cli({"show", "csv:" + csv + "?colour=red"}).err,
                HasSubstr("unknown parameter 'colour'"));
    // A password must not stand in the process list.
    const auto pg = Cli({"show", "postgresql://ann:secret@db.example/shop?table=t"});
    EXPECT_EQ(pg.status, 2);
    EXPECT_THAT(pg.err, HasSubstr("a password never goes on the command line"));
    EXPECT_THAT(Cli({"show", "postgres://db.example/shop?table=t&password=x"}).err,
                HasSubstr("a password never goes on the command line"));
}

TEST_F(SideTest, SqliteShowsTypedValuesAndListsTables) {
    bool ok = false;
    const std::string out = test::runPython(
        "import sqlite3, sys\n"
        "c = sqlite3.connect(sys.argv[1])\n"
        "c.execute('create table orders(id integer, price numeric(10,2), d date, b blob, n "
        "text)')\n"
        "c.execute(\"insert into orders values(2, 12.5, '2020-01-02', x'00ff', null)\")\n"
        "c.execute(\"insert into orders values(1, 3, 2458851.5, null, 'x')\")\n"
        "c.execute('create view cheap as select * from orders where price < 5')\n"
        "c.commit()\n",
        &ok, {dir_.file("shop.db")});
    if (!ok) GTEST_SKIP() << "python3 with sqlite3 did not run: " << out;
    const std::string db = dir_.file("shop.db");
    const auto show = Cli({"show", "sqlite:" + db + "?table=orders"});
    EXPECT_EQ(show.status, 0) << show.err;
    // Rowid order, the stored order that position pairing reads.
    EXPECT_EQ(show.out, "id,price,d,b,n\r\n2,12.5,2020-01-02,0h00FF,\r\n1,3,2458851.5,,x\r\n");
    EXPECT_EQ(Cli({"show", "sqlite://" + db, "cheap"}).out,
              "id,price,d,b,n\r\n1,3,2458851.5,,x\r\n");
    EXPECT_EQ(Cli({"tables", "sqlite:" + db + "?immutable=yes"}).out, "cheap\norders\n");

    const auto missing = Cli({"show", "sqlite:" + dir_.file("none.db") + "?table=t"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.err, HasSubstr("none.db"));
    EXPECT_FALSE(std::ifstream(dir_.file("none.db")).good()) << "read-only open made a file";
    EXPECT_THAT(Cli({"show", "sqlite:" + db + "?table=nosuch"}).err, HasSubstr("no such table"));
}

}  // namespace
}  // namespace quorvel::cli

namespace quorvel::cli {
namespace {

using test::ThrowawayServer;

TEST(PostgresSideTest, StreamsTypedRowsFromAThrowawayServer) {
    ThrowawayServer server;
    if (!server.started()) GTEST_SKIP() << server.why();
    ASSERT_TRUE(server.psql(
        "create schema shop;\n"
        "create table shop.orders(id int, price numeric(10,2), d date, ok boolean, b bytea,"
        " t timestamptz);\n"
        "insert into shop.orders values (1, 12.50, '2020-01-02', true, '\\x00ff',"
        " '2020-01-02 03:04:05+02'), (2, null, null, false, null, null);\n"));
    test::TempFolder scratch;
    const auto show = test::runCli({"show", server.uri("&table=shop.orders")}, scratch);
    EXPECT_EQ(show.status, 0) << show.err;
    // ISO dates, UTC times, hex bytes, nulls empty, whatever the server's settings.
    EXPECT_EQ(show.out,
              "id,price,d,ok,b,t\r\n1,12.50,2020-01-02,t,0h00FF,2020-01-02 01:04:05+00\r\n"
              "2,,,f,,\r\n");
    EXPECT_EQ(test::runCli({"tables", server.uri("")}, scratch).out, "shop.orders\n");
    const auto missing = test::runCli({"show", server.uri("&table=nosuch")}, scratch);
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.err, HasSubstr("relation \"nosuch\" does not exist"));
    EXPECT_EQ(missing.err.find("LINE"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace quorvel::cli
