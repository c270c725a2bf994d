#include "TOfficeSettings.h"
#include "TSettingsStore.h"
#include <QRegularExpression>
#include <QSysInfo>

const QString TOfficeSettings::Key = QStringLiteral("Office");

TOfficeSettings TOfficeSettings::Load(const TSettingsStore &s)
{
    TOfficeSettings o;
    const TSettingsStore::TValue db = s.Read(Key, QStringLiteral("Database"));
    if (db.Type == TSettingsStore::vtString)
        o.Database = db.Text;
    const TSettingsStore::TValue ws = s.Read(Key, QStringLiteral("Workstation"));
    if (ws.Type == TSettingsStore::vtString)
        o.Workstation = ws.Text;
    return o;
}

void TOfficeSettings::Store(TSettingsStore &s) const
{
    s.WriteString(Key, QStringLiteral("Database"), Database);
    s.WriteString(Key, QStringLiteral("Workstation"), Workstation);
}

QString TOfficeSettings::WorkstationName() const
{
    const QString w = Workstation.trimmed();
    return w.isEmpty() ? QSysInfo::machineHostName() : w;
}

QString TOfficeSettings::MaskedDatabase(const QString &conninfo)
{
    QString s = conninfo;
    const QString stars = QStringLiteral("****");
    if (s.contains(QLatin1String("://"))) {
        // postgresql://user:secret@host/db?password=secret
        static const QRegularExpression userinfo(QStringLiteral("^([a-z]+://[^:/@?]*):[^@/]*@"),
                                                 QRegularExpression::CaseInsensitiveOption);
        s.replace(userinfo, QStringLiteral("\\1:") + stars + QLatin1Char('@'));
        static const QRegularExpression query(QStringLiteral("([?&]password=)[^&]*"),
                                              QRegularExpression::CaseInsensitiveOption);
        s.replace(query, QStringLiteral("\\1") + stars);
        return s;
    }
    // password=secret, password = 'se cret \' x'
    static const QRegularExpression kv(QStringLiteral("(\\bpassword\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'|\\S*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    s.replace(kv, QStringLiteral("\\1") + stars);
    return s;
}
