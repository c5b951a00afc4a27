#include "test_server.h"

using namespace brovan;

namespace {

class PagingTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!srv) return;
        makeTable("page_t", "idx INT NOT NULL PRIMARY KEY, subject VARCHAR(40), n INT");
        ASSERT_TRUE(srv->Execute(
            "INSERT INTO page_t SELECT seq, CONCAT('s', seq), seq % 7 FROM seq_1_to_250"));
        ASSERT_TRUE(
            srv->Execute("UPDATE page_t SET subject = 'x'' WHERE y LIMIT 1' WHERE idx IN (3, 4)"));
    }

    // Every row of the query, from the first.
    ValueArray rows(TBrovanQry& q) {
        q.GoTop();
        return q.FillArray();
    }

    std::vector<long long> keys(TBrovanQry& q) {
        std::vector<long long> out;
        for (q.GoTop(); !q.Eof(); q.Skip()) out.push_back(q.GetInt("idx"));
        return out;
    }

    std::vector<long long> keys(const std::string& sql) {
        auto q = srv->Query(sql);
        auto k = keys(*q);
        q->End();
        return k;
    }
};

// Each statement, parsed into its clauses and rebuilt from them by Refresh, gives the
// same rows.
TEST_F(PagingTest, StatementsRebuiltFromTheirClausesGiveTheSameRows) {
    const char* statements[] = {
        "SELECT * FROM page_t WHERE subject = 'x'' WHERE y LIMIT 1' OR idx > 248 ORDER BY idx",
        "SELECT idx FROM page_t WHERE idx IN (SELECT idx FROM page_t WHERE n = 3 ORDER BY idx"
        " DESC) ORDER BY idx DESC",
        "SELECT idx, subject FROM page_t /* from x */ WHERE idx < 10 -- limit 1\n"
        "ORDER BY idx LIMIT 0,5",
        "SELECT `idx`, `subject` AS `order` FROM `page_t` WHERE `subject` LIKE 'S1%'"
        " ORDER BY `order` LIMIT 1",
        "SELECT n, COUNT(*) AS c FROM page_t GROUP BY n HAVING c > 35 ORDER BY n",
        "select idx from page_t where subject = \"x' WHERE y LIMIT 1\" or subject = 'it\\'s'",
        "SELECT * FROM page_t p WHERE p.idx < 3 ORDER BY p.idx",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        auto q = srv->Query(sql);
        ValueArray before = rows(*q);
        ASSERT_FALSE(before.empty());
        std::string rebuilt = q->Refresh();
        EXPECT_EQ(rows(*q), before) << rebuilt;
        q->End();
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(PagingTest, SetWhereRebuildsAndRunsOrOnlyRebuilds) {
    auto q = srv->Query("SELECT * FROM page_t ORDER BY idx");
    EXPECT_EQ(q->SetWhere("idx > 10"), "");
    EXPECT_EQ(q->cQuery, "SELECT * FROM page_t WHERE idx > 10 ORDER BY idx");
    EXPECT_EQ(q->RecCount(), 240);
    EXPECT_EQ(q->SetWhere("idx > 200", false), "idx > 10");
    EXPECT_EQ(q->cQuery, "SELECT * FROM page_t WHERE idx > 200 ORDER BY idx");
    EXPECT_EQ(q->RecCount(), 240);
    q->Refresh();
    EXPECT_EQ(q->RecCount(), 50);
}

TEST_F(PagingTest, ARefusedFilterKeepsTheStatementAndReloadsIt) {
    auto q = srv->Query("SELECT * FROM page_t WHERE idx < 5 ORDER BY idx");
    std::vector<int> asked;
    q->bOnNewFilter = [&](TBrovanQry&, int nClause) {
        asked.push_back(nClause);
        return false;
    };
    std::vector<std::string> sent;
    srv->bDebug = [&](const std::string& sql, const std::string&, int) { sent.push_back(sql); };
    const std::string before = q->cQuery;
    EXPECT_EQ(q->SetOrder("subject"), "idx");
    EXPECT_EQ(q->cQuery, before);
    EXPECT_EQ(q->cOrder, "subject");
    EXPECT_EQ(asked, std::vector<int>{TBrovanQry::kOrder});
    EXPECT_EQ(sent, std::vector<std::string>{before});
}

TEST_F(PagingTest, CountsGroupsNotTheRowsUnderThem) {
    auto grouped = srv->Query("SELECT n, COUNT(*) FROM page_t WHERE idx > 10 GROUP BY n");
    EXPECT_EQ(srv->GetRowsFromQry(grouped), 7);
    auto plain = srv->Query("SELECT * FROM page_t WHERE idx > 10 ORDER BY idx LIMIT 3");
    EXPECT_EQ(srv->GetRowsFromQry(plain), 240);
    EXPECT_EQ(srv->GetRowsFromQry(nullptr), 0);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kMissingQueryError);
}

// 250 rows by 100: the last page holds the 50 rows after the full pages. Ordered by the
// key, pages are found by key; otherwise by offset; both give the rows of the offset.
TEST_F(PagingTest, PagesOf250RowsBy100) {
    for (const std::string order : {"idx", "n, idx"}) {
        SCOPED_TRACE(order);
        const std::string base = "SELECT * FROM page_t ORDER BY " + order;
        auto q = srv->Query(base);
        std::vector<bool> changes;
        q->bOnChangePage = [&](bool back) { changes.push_back(back); };
        q->SetPages(100);
        EXPECT_EQ(q->nMaxPages, 3);
        EXPECT_EQ(q->nTotalRows, 250);
        EXPECT_EQ(q->cLimit, "0,100");
        q->Refresh();
        EXPECT_EQ(keys(*q), keys(base + " LIMIT 0,100")) << q->cQuery;

        struct Step {
            std::function<void()> move;
            const char* limit;
            long long page;
        } steps[] = {
            {[&] { q->NextPage(); }, "100,100", 2}, {[&] { q->NextPage(); }, "200,100", 3},
            {[&] { q->PrevPage(); }, "100,100", 2}, {[&] { q->PrevPage(5); }, "0,100", 1},
            {[&] { q->LastPage(); }, "200,100", 3}, {[&] { q->GoToPage(2); }, "100,100", 2},
            {[&] { q->FirstPage(); }, "0,100", 1},  {[&] { q->GoToPage(2); }, "100,100", 2},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.limit);
            s.move();
            EXPECT_EQ(q->cLimit, s.limit);
            EXPECT_EQ(q->nCurrentPage, s.page);
            EXPECT_EQ(q->RecCount(), s.page == 3 ? 50 : 100);
            EXPECT_EQ(keys(*q), keys(base + " LIMIT " + s.limit));
        }
        EXPECT_EQ(changes, (std::vector<bool>{false, false, true, true, false, true, true, false}));
    }
    for (auto& r : reported) ADD_FAILURE() << r.number << " " << r.extra.value_or("");
    EXPECT_TRUE(reported.empty());
}

// Every row shows on exactly one page, in the order asked for: the last page is short,
// and rows that tie on the order are not repeated on one page and skipped on another.
TEST_F(PagingTest, EveryRowOnExactlyOnePage) {
    makeTable("page_tie", "idx INT NOT NULL PRIMARY KEY, grp INT, pad VARCHAR(40)");
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO page_tie SELECT seq, seq % 3, REPEAT('p', seq) FROM seq_1_to_25"));
    struct Case {
        const char* sql;
        const char* order;  // the order the pages keep
    } cases[] = {
        {"SELECT * FROM page_tie ORDER BY idx", "idx"},            // pages by key
        {"SELECT * FROM page_tie ORDER BY pad DESC", "pad DESC"},  // by offset
        {"SELECT * FROM page_tie ORDER BY grp", "grp"},            // ties
        {"SELECT t.idx, t.grp AS idx2 FROM page_tie t ORDER BY t.grp DESC", "grp DESC"},
        {"SELECT pad, idx FROM page_tie WHERE idx > 0 ORDER BY grp, pad LIKE '%pp%'",
         "grp, pad LIKE '%pp%'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto q = srv->Query(c.sql);
        q->SetPages(10);
        q->Refresh();
        std::vector<long long> seen;
        std::vector<long long> sizes;
        for (long long page = 1;; ++page) {
            ASSERT_EQ(q->nCurrentPage, page);
            sizes.push_back(q->RecCount());
            for (q->GoTop(); !q->Eof(); q->Skip()) seen.push_back(q->GetInt("idx"));
            if (page == q->nMaxPages) break;
            q->NextPage();
        }
        EXPECT_EQ(sizes, (std::vector<long long>{10, 10, 5}));
        // The whole result in the order asked for, ties in the order of the key.
        EXPECT_EQ(seen,
                  keys(std::string("SELECT idx FROM page_tie ORDER BY ") + c.order + ", idx"));
        q->End();
    }
    EXPECT_TRUE(reported.empty());
}

// What follows a filter stays in the statement: a comment in the filter ends with it.
TEST_F(PagingTest, AFilterNeverSwallowsWhatFollowsIt) {
    auto q = srv->Query("SELECT * FROM page_t ORDER BY idx DESC");
    q->SetPages(10);
    for (const char* filter : {"n = 1 -- ones only", "n = 1 # ones only", "n = 1 /* ones */"}) {
        SCOPED_TRACE(filter);
        q->SetWhere(filter);
        EXPECT_EQ(q->cWhere, filter);
        EXPECT_EQ(q->RecCount(), 10) << q->cQuery;
        q->GoTop();
        EXPECT_EQ(q->GetInt("idx"), 246) << q->cQuery;  // the order holds too
        q->NextPage();
        EXPECT_EQ(q->nTotalRows, 36);
        EXPECT_EQ(q->RecCount(), 10) << q->cQuery;
        q->GoTop();
        EXPECT_EQ(q->GetInt("idx"), 176) << q->cQuery;
        q->FirstPage();
    }
    EXPECT_TRUE(reported.empty());
    // A filter that would still swallow the rest (an open quote or comment) is refused.
    const std::string kept = q->cQuery;
    for (const char* filter : {"n = 1 /* ones", "subject = 'x"}) {
        SCOPED_TRACE(filter);
        reported.clear();
        EXPECT_EQ(q->SetWhere(filter), "n = 1 /* ones */");
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].number, kClauseReachError);
        EXPECT_EQ(q->cWhere, "n = 1 /* ones */");
        EXPECT_EQ(q->cQuery, kept);
    }
}

// A statement its clauses cannot carry is not rebuilt as another one: the new clause is
// refused with a clear error and the statement and its rows stay.
TEST_F(PagingTest, AStatementTheClausesCannotCarryIsKept) {
    for (const char* sql :
         {"SELECT idx FROM page_t WHERE idx < 3 UNION SELECT idx FROM page_t WHERE idx > 248",
          "SELECT * FROM page_t WHERE idx < 5 FOR UPDATE"}) {
        SCOPED_TRACE(sql);
        reported.clear();
        auto q = srv->Query(sql);
        long long rows = q->RecCount();
        EXPECT_EQ(q->SetWhere("idx = 1"), "");
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].number, kClauseRefusedError);
        EXPECT_EQ(reported[0].extra, std::optional<std::string>(sql));
        EXPECT_EQ(q->cQuery, sql);
        EXPECT_EQ(q->cWhere, "");
        q->Refresh();
        EXPECT_EQ(q->RecCount(), rows);
        q->End();
    }
}

// A reconnection runs the page's statement as it was sent.
TEST_F(PagingTest, AReconnectionReloadsTheSamePage) {
    auto q = srv->Query("SELECT * FROM page_t ORDER BY idx");
    q->SetPages(100);
    q->Refresh();
    q->NextPage();
    const std::string sent = q->cQuery;
    EXPECT_NE(sent.find("`idx` > 100"), std::string::npos) << sent;
    auto id = scalar("SELECT CONNECTION_ID()").toInt();
    auto other = connect("other");
    ASSERT_TRUE(other->Execute("DELETE FROM page_t WHERE idx = 150"));
    ASSERT_TRUE(other->Execute("KILL CONNECTION " + std::to_string(id)));
    other->End();
    SETSERVERDEFAULT(srv);
    EXPECT_TRUE(srv->Execute("DO 1"));  // finds the connection gone and reconnects
    EXPECT_EQ(q->cQuery, sent);
    EXPECT_EQ(q->RecCount(), 100);
    EXPECT_EQ(keys(*q).back(), 201);
}

}  // namespace
