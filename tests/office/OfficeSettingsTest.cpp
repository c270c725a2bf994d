// The Office settings: a password in the connection string never printed.
#include "config/TOfficeSettings.h"
#include <gtest/gtest.h>

TEST(OfficeSettings, PasswordIsMaskedInEveryFormOfTheConnectionString)
{
    const auto m = [](const char *s) { return TOfficeSettings::MaskedDatabase(QString::fromUtf8(s)).toStdString(); };
    EXPECT_EQ(m("host=db.office dbname=konvelo user=k password=s3cret sslmode=verify-full"),
              "host=db.office dbname=konvelo user=k password=**** sslmode=verify-full");
    EXPECT_EQ(m("host=db PASSWORD = 'two words \\' q' user=k"), "host=db PASSWORD = **** user=k");
    EXPECT_EQ(m("postgresql://konvelo:s3cret@db.office:5432/konvelo?sslmode=verify-full"),
              "postgresql://konvelo:****@db.office:5432/konvelo?sslmode=verify-full");
    EXPECT_EQ(m("postgres://db.office/konvelo?user=k&password=s3cret&sslmode=require"),
              "postgres://db.office/konvelo?user=k&password=****&sslmode=require");
    // Nothing to hide: unchanged (the password is in ~/.pgpass).
    EXPECT_EQ(m("host=db.office dbname=konvelo user=k"), "host=db.office dbname=konvelo user=k");
    EXPECT_EQ(m("postgresql://k@db.office/konvelo"), "postgresql://k@db.office/konvelo");
}
