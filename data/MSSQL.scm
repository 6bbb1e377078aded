[Schema]
Description=Microsoft SQL Server 2012 or later: the objects of the current database from the sys catalog views; source texts through OBJECT_DEFINITION
Delimiter=go
TableDirect=0
ProcDirect=0
SysTables=0
Function_owner=
Function_name=object_name
Function_source=source_text
Function_sql=SELECT * FROM (SELECT s.name + '.' + o.name AS object_name, o.type_desc, OBJECT_DEFINITION(o.object_id) AS source_text, o.type, o.is_ms_shipped FROM sys.objects o JOIN sys.schemas s ON s.schema_id = o.schema_id) q WHERE type IN ('FN', 'IF', 'TF', 'FS', 'FT') AND is_ms_shipped = 0
Function_open=1
Table_owner=schema_name
Table_name=table_name
Table_source=
Table_sql=SELECT s.name AS schema_name, t.name AS table_name FROM sys.tables t JOIN sys.schemas s ON s.schema_id = t.schema_id WHERE t.is_ms_shipped = 0 ORDER BY s.name, t.name
Table_open=1
Tablespace_owner=
Tablespace_name=name
Tablespace_source=
Tablespace_sql=SELECT name, type_desc, is_default FROM sys.filegroups ORDER BY name
Tablespace_open=1
Trigger_owner=
Trigger_name=object_name
Trigger_source=source_text
Trigger_sql=SELECT * FROM (SELECT tr.name AS object_name, OBJECT_SCHEMA_NAME(tr.parent_id) + '.' + OBJECT_NAME(tr.parent_id) AS table_name, OBJECT_DEFINITION(tr.object_id) AS source_text, tr.parent_class, tr.is_ms_shipped FROM sys.triggers tr) q WHERE parent_class = 1 AND is_ms_shipped = 0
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
Procedure_name=object_name
Procedure_source=source_text
Procedure_sql=SELECT * FROM (SELECT s.name + '.' + o.name AS object_name, o.type_desc, OBJECT_DEFINITION(o.object_id) AS source_text, o.type, o.is_ms_shipped FROM sys.objects o JOIN sys.schemas s ON s.schema_id = o.schema_id) q WHERE type IN ('P', 'PC') AND is_ms_shipped = 0
Procedure_open=1
User_owner=
User_name=name
User_source=
User_sql=SELECT name, type_desc, default_schema_name FROM sys.database_principals WHERE type IN ('S', 'U', 'G', 'E', 'X', 'C', 'K') ORDER BY name
User_open=1
View_owner=
View_name=object_name
View_source=source_text
View_sql=SELECT * FROM (SELECT s.name + '.' + o.name AS object_name, o.type_desc, OBJECT_DEFINITION(o.object_id) AS source_text, o.type, o.is_ms_shipped FROM sys.objects o JOIN sys.schemas s ON s.schema_id = o.schema_id) q WHERE type IN ('V') AND is_ms_shipped = 0
View_open=1
index_owner=table_name
index_name=index_name
index_source=
index_sql=SELECT s.name + '.' + t.name AS table_name, i.name AS index_name, i.type_desc FROM sys.indexes i JOIN sys.tables t ON t.object_id = i.object_id JOIN sys.schemas s ON s.schema_id = t.schema_id WHERE i.name IS NOT NULL AND i.is_hypothetical = 0 AND t.is_ms_shipped = 0 ORDER BY 1, 2
index_open=1
Synonym_owner=schema_name
Synonym_name=synonym_name
Synonym_source=base_object_name
Synonym_sql=SELECT s.name AS schema_name, y.name AS synonym_name, y.base_object_name FROM sys.synonyms y JOIN sys.schemas s ON s.schema_id = y.schema_id ORDER BY s.name, y.name
Synonym_open=1
Role_owner=
Role_name=name
Role_source=
Role_sql=SELECT name, is_fixed_role FROM sys.database_principals WHERE type IN ('R', 'A') ORDER BY name
Role_open=1
Sequence_owner=schema_name
Sequence_name=sequence_name
Sequence_source=
Sequence_sql=SELECT s.name AS schema_name, q.name AS sequence_name FROM sys.sequences q JOIN sys.schemas s ON s.schema_id = q.schema_id ORDER BY s.name, q.name
Sequence_open=1
Source_owner=schema_name
Source_name=type_name
Source_source=
Source_sql=SELECT s.name AS schema_name, t.name AS type_name, TYPE_NAME(t.system_type_id) AS base_type, t.is_table_type FROM sys.types t JOIN sys.schemas s ON s.schema_id = t.schema_id WHERE t.is_user_defined = 1 ORDER BY s.name, t.name
Source_open=1
