#pragma once
// Small helpers for tests that prepare files, environment variables and program arguments.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// The whole file, or an empty array when it cannot be read.
QByteArray FileBytes(const QString& path);
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

// Builds a database file with its own connection (not the program's), running the SQL text,
// which may hold several statements. True on success.
bool MakeRawDatabase(const QString& path, const char* sql);

// Sets or unsets an environment variable for the lifetime of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);   // sets
    explicit ScopedEnv(const char* name);                    // unsets
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray name_;
    QByteArray old_;
    bool hadValue_ = false;
};

// Sets the program's arguments for the lifetime of the object, then restores them.
class ScopedArguments {
public:
    explicit ScopedArguments(const QStringList& args);
    ~ScopedArguments();
    ScopedArguments(const ScopedArguments&) = delete;
    ScopedArguments& operator=(const ScopedArguments&) = delete;

private:
    QStringList old_;
};

} // namespace testsupport
