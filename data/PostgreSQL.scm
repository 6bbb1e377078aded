[Schema]
Description=PostgreSQL 11 or later: the objects of every schema but the system ones, from pg_catalog
Delimiter=;
TableDirect=0
ProcDirect=0
SysTables=0
Function_owner=
Function_name=function_name
Function_source=function_source
Function_sql=SELECT * FROM (SELECT n.nspname || '.' || p.proname AS function_name, pg_catalog.pg_get_function_identity_arguments(p.oid) AS arguments, CASE WHEN p.prokind IN ('f', 'p') THEN pg_catalog.pg_get_functiondef(p.oid) END AS function_source, n.nspname AS schema_name, p.prokind FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace) f WHERE prokind = 'f' AND schema_name !~ '^pg_' AND schema_name <> 'information_schema'
Function_open=1
Table_owner=schema_name
Table_name=table_name
Table_source=
Table_sql=SELECT n.nspname AS schema_name, c.relname AS table_name, a.attname || ' ' || pg_catalog.format_type(a.atttypid, a.atttypmod) || CASE WHEN a.attnotnull THEN ' NOT NULL' ELSE '' END || CASE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_constraint k WHERE k.conrelid = c.oid AND k.contype = 'p' AND a.attnum = ANY (k.conkey)) THEN ' PRIMARY KEY' ELSE '' END AS column_text FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped WHERE c.relkind IN ('r', 'p', 'f') AND n.nspname !~ '^pg_' AND n.nspname <> 'information_schema' ORDER BY 1, 2, a.attnum
Table_open=1
Table_columns=column_text
Tablespace_owner=
Tablespace_name=spcname
Tablespace_source=
Tablespace_sql=SELECT spcname FROM pg_catalog.pg_tablespace ORDER BY spcname
Tablespace_open=1
Trigger_owner=
Trigger_name=tgname
Trigger_source=trigger_source
Trigger_sql=SELECT t.tgname, n.nspname || '.' || c.relname AS table_name, pg_catalog.pg_get_triggerdef(t.oid, true) AS trigger_source FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE NOT t.tgisinternal AND n.nspname !~ '^pg_' AND n.nspname <> 'information_schema'
Trigger_open=1
Package_owner=
Package_name=
Package_source=
Package_sql=
Package_open=0
packagebd_owner=
packagebd_name=
packagebd_source=
packagebd_sql=
packagebd_open=0
Procedure_owner=
Procedure_name=procedure_name
Procedure_source=procedure_source
Procedure_sql=SELECT * FROM (SELECT n.nspname || '.' || p.proname AS procedure_name, pg_catalog.pg_get_function_identity_arguments(p.oid) AS arguments, CASE WHEN p.prokind IN ('f', 'p') THEN pg_catalog.pg_get_functiondef(p.oid) END AS procedure_source, n.nspname AS schema_name, p.prokind FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace) f WHERE prokind = 'p' AND schema_name !~ '^pg_' AND schema_name <> 'information_schema'
Procedure_open=1
User_owner=
User_name=rolname
User_source=
User_sql=SELECT rolname FROM pg_catalog.pg_roles WHERE rolcanlogin ORDER BY rolname
User_open=1
View_owner=
View_name=view_name
View_source=view_source
View_sql=SELECT * FROM (SELECT n.nspname || '.' || c.relname AS view_name, 'CREATE ' || CASE c.relkind WHEN 'm' THEN 'MATERIALIZED VIEW ' ELSE 'OR REPLACE VIEW ' END || quote_ident(n.nspname) || '.' || quote_ident(c.relname) || ' AS' || chr(10) || pg_catalog.pg_get_viewdef(c.oid, true) AS view_source, n.nspname AS schema_name, c.relkind FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace) v WHERE relkind IN ('v', 'm') AND schema_name !~ '^pg_' AND schema_name <> 'information_schema'
View_open=1
index_owner=schema_name
index_name=index_name
index_source=index_source
index_sql=SELECT n.nspname AS schema_name, ci.relname AS index_name, t.relname AS table_name, pg_catalog.pg_get_indexdef(i.indexrelid) AS index_source FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class ci ON ci.oid = i.indexrelid JOIN pg_catalog.pg_class t ON t.oid = i.indrelid JOIN pg_catalog.pg_namespace n ON n.oid = ci.relnamespace WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema' ORDER BY 1, 2
index_open=1
Synonym_owner=
Synonym_name=
Synonym_source=
Synonym_sql=
Synonym_open=0
Role_owner=
Role_name=rolname
Role_source=
Role_sql=SELECT rolname FROM pg_catalog.pg_roles WHERE NOT rolcanlogin AND rolname !~ '^pg_' ORDER BY rolname
Role_open=1
Sequence_owner=schema_name
Sequence_name=sequence_name
Sequence_source=
Sequence_sql=SELECT n.nspname AS schema_name, c.relname AS sequence_name FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'S' AND n.nspname !~ '^pg_' AND n.nspname <> 'information_schema' ORDER BY 1, 2
Sequence_open=1
Source_owner=
Source_name=type_name
Source_source=type_source
Source_sql=SELECT * FROM (SELECT n.nspname || '.' || t.typname AS type_name, 'CREATE ' || CASE t.typtype WHEN 'd' THEN 'DOMAIN ' ELSE 'TYPE ' END || quote_ident(n.nspname) || '.' || quote_ident(t.typname) || CASE t.typtype WHEN 'd' THEN ' AS ' || pg_catalog.format_type(t.typbasetype, t.typtypmod) WHEN 'e' THEN ' AS ENUM (' || (SELECT string_agg(quote_literal(e.enumlabel), ', ' ORDER BY e.enumsortorder) FROM pg_catalog.pg_enum e WHERE e.enumtypid = t.oid) || ')' WHEN 'c' THEN ' AS (' || (SELECT string_agg(quote_ident(a.attname) || ' ' || pg_catalog.format_type(a.atttypid, a.atttypmod), ', ' ORDER BY a.attnum) FROM pg_catalog.pg_attribute a WHERE a.attrelid = t.typrelid AND a.attnum > 0 AND NOT a.attisdropped) || ')' WHEN 'r' THEN ' AS RANGE (SUBTYPE = ' || (SELECT pg_catalog.format_type(r.rngsubtype, NULL) FROM pg_catalog.pg_range r WHERE r.rngtypid = t.oid) || ')' END AS type_source, n.nspname AS schema_name, t.typtype, COALESCE((SELECT c.relkind FROM pg_catalog.pg_class c WHERE c.oid = t.typrelid), 'c') AS relkind FROM pg_catalog.pg_type t JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace) u WHERE typtype IN ('c', 'd', 'e', 'r') AND relkind = 'c' AND schema_name !~ '^pg_' AND schema_name <> 'information_schema'
Source_open=1
