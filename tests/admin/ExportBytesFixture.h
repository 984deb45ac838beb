#pragma once
// Rows in every table of the program (data and technical) holding the values whose text is
// hardest to get right in a table file: reals of every form, the extremes of the integers, texts
// that read NULL or a number, separators, quotes, line ends, accents and characters beyond the
// basic plane. The table export of each table must give, byte for byte, the bytes kept in
// ExportBytesExpected.inc (written by the export as it was before it read values itself; since
// then a text in a number column goes out quoted, so that it reads back as that text).
#include "storage/Db.h"

namespace exportbytes {

const char* const kTables[] = {"developers", "films",    "dev_times", "sequences", "sequence_steps", "developments",
                               "steps",      "settings", "run_state", "run_steps", "run_log",        "csv_imports"};

inline bool FillEveryTable()
{
    return storage::ExecSql(QStringLiteral(
               "DELETE FROM settings;"
               "INSERT INTO developers (id, name, temp_coeff_pct, rotary_reduction) VALUES "
               "(11, 'Rodinal', 9.5, 0.85), (12, 'D-76 \"maison\"', 7, 0.9), (13, 'Xtol;1+1', 8.25, 0.8), "
               "(14, 'NULL', 0.1, 1e21), (15, '12', -0.0, 5e-324), (16, ' espaces ', 1e-5, 123456789012345.0), "
               "(17, 'Ünïcødé 😀', 1e15, 1.2345678901234568e20), (18, 'tab\there', -3.75, 1e300), "
               "(19, '\"', 2.5e-7, 20.123456789012344), (20, '', 100.0, -1e-300);"
               "INSERT INTO films (id, name) VALUES (21, 'HP5 Plus'), (22, 'Tri-X\n400'), (23, 'Foma\r\nPan; 100'), "
               "(24, 'NULLE'), (25, '1e5'), (26, 'x;');"
               "INSERT INTO dev_times (id, film_id, developer_id, dilution, iso, temperature_c, duration_sec) VALUES "
               "(31, 21, 11, '1+50', '400', 20, 660), (32, 22, 12, 'stock', '1600', 20.5, 1215), "
               "(33, 23, 13, '', '', 24.25, 390), (34, 24, 14, 'NULL', '3200', 18.0, 9223372036854775807), "
               "(35, 25, 15, '1,5', '0', -2.0, 1), (36, 26, 16, '', 'x', 1e15, 2), (37, 21, 17, 'a', 'b', 0.30000000000000004, 3);"
               "INSERT INTO sequences (id, name, sort_order, user_modified) VALUES (41, 'Arrêt; fixateur', 1, 0), "
               "(42, 'Lavage \"Ilford\"', 2, 1), (43, 'neg', -9223372036854775807, 0);"
               "INSERT INTO sequence_steps (sequence_id, position, label, duration_sec, agit_mode, agit_init_sec, "
               "agit_every_sec, agit_dur_sec, agit_mid_sec) VALUES (41, 1, 'Bain d''arrêt', 30, 1, 0, 0, 0, 0), "
               "(41, 2, 'Fixateur\n(neuf)', 300, 2, 30, 60, 10, 0), (42, 1, 'Rinçage', 600, 0, 0, 0, 0, 0), "
               "(43, 1, 'texte', 'trente', 1.5, 'x', 0, 0, 0);"
               "INSERT INTO developments (id, name, dev_time_id, sequence_id, target_temp, temp_tol, notes, memo_note) "
               "VALUES (51, 'HP5 au Rodinal', 31, 41, 20, 0.5, 'Notes \"a\";\r\nb', ''), "
               "(52, 'Tri-X poussé', 32, NULL, 20.5, 0.25, '', 'memo'), (53, 'autre', NULL, 43, 19.999999999999996, "
               "1e-7, 'NULL', '\"NULL\"');"
               "INSERT INTO steps (development_id, position, label, duration_sec, agit_mode, kind) VALUES "
               "(51, 1, 'Prémouillage', 60, 0, 1), (51, 2, 'Révélateur', 660, 2, 2), (52, 1, 'Dév;\"x\"', 1215, 1, 2), "
               "(53, 1, 'r', 1, 0.5, 0);"
               "INSERT INTO settings (setting_key, setting_value) VALUES ('ui_scale', '1.25'), "
               "('note;\"x\"', 'ligne 1\nligne 2'), ('vide', NULL), ('nombre', 12), ('réel', 2.5), ('texte', 'NULL');"
               "INSERT INTO run_state (id, development_id, selected_index, running_index, end_epoch, saved_at) "
               "VALUES (1, 51, 2, -1, 1765432100, 1765432000);"
               "INSERT INTO run_steps (position, remaining_sec, finished, duration_sec) VALUES (0, 12, 1, 60), (1, 0, 0, 660);"
               "INSERT INTO run_log (finished_at, scenario_id, scenario_name, step_label, chem_kind, duration_sec, temp_c, "
               "developer, film, dilution, corrected) VALUES (1765432100, 51, 'HP5; \"a\"', 'Dév', 'developer', 660, 20.25, "
               "'Rodinal', 'HP5', '1+50', 1), (1765432200, NULL, '', '', 'other', 0, 0, '', '', '', 0);"
               "INSERT INTO csv_imports (file_name, fingerprint, imported, skipped, imported_at) VALUES "
               "('Rodinal.csv', 'abc123', 10, 0, 1765432000), ('x;y.csv', '', 0, 2, 0);"))
        == 1;
}

} // namespace exportbytes
