#pragma once

#include <QSqlDatabase>
#include <QString>

namespace orv {

enum class DbEngine { SQLite, PostgreSQL };

// Opens a database connection from a URL and registers it under connectionName:
//   sqlite:PATH                          (WAL journal, busy timeout, foreign keys on)
//   postgresql://user[:password]@host:port/dbname
// Throws std::runtime_error with a Portuguese message when the URL or the connection fails.
QSqlDatabase OpenDatabase(const QString& url, const QString& connectionName);

DbEngine EngineOf(const QSqlDatabase& db);

// The shared connection that screens' queries run on ("dtmDBGeral" in the host).
QString SharedConnectionName();
void SetSharedConnectionName(const QString& name);
QSqlDatabase SharedConnection();

// A connection of the same database for the calling thread (Qt SQL connections are per
// thread). Clones baseName on first use in each thread.
QSqlDatabase ThreadConnection(const QString& baseName);

}  // namespace orv
