[Schema]
Description=MySQL 8 and MariaDB 10.3 or later: the objects of the current database, from information_schema
Delimiter=;
TableDirect=0
ProcDirect=0
SysTables=0
Function_owner=
Function_name=ROUTINE_NAME
Function_source=ROUTINE_SOURCE
Function_sql=SELECT r.ROUTINE_NAME, CONCAT('CREATE FUNCTION `', r.ROUTINE_NAME, '`(', IFNULL((SELECT GROUP_CONCAT(CONCAT_WS(' ', CONCAT('`', p.PARAMETER_NAME, '`'), p.DTD_IDENTIFIER) ORDER BY p.ORDINAL_POSITION SEPARATOR ', ') FROM information_schema.PARAMETERS p WHERE p.SPECIFIC_SCHEMA = r.ROUTINE_SCHEMA AND p.SPECIFIC_NAME = r.SPECIFIC_NAME AND p.ROUTINE_TYPE = r.ROUTINE_TYPE AND p.ORDINAL_POSITION > 0), ''), ')', ' RETURNS ', r.DTD_IDENTIFIER, CHAR(10), IFNULL(r.ROUTINE_DEFINITION, '')) AS ROUTINE_SOURCE FROM information_schema.ROUTINES r WHERE r.ROUTINE_TYPE = 'FUNCTION' AND r.ROUTINE_SCHEMA = DATABASE()
Function_open=1
Table_owner=
Table_name=TABLE_NAME
Table_source=
Table_sql=SELECT t.TABLE_NAME, t.ENGINE, t.TABLE_ROWS, CONCAT(c.COLUMN_NAME, ' ', c.COLUMN_TYPE, IF(c.IS_NULLABLE = 'NO', ' NOT NULL', ''), IF(c.COLUMN_KEY = 'PRI', ' PRIMARY KEY', '')) AS COLUMN_TEXT FROM information_schema.TABLES t LEFT JOIN information_schema.COLUMNS c ON c.TABLE_SCHEMA = t.TABLE_SCHEMA AND c.TABLE_NAME = t.TABLE_NAME WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_TYPE IN ('BASE TABLE', 'SYSTEM VERSIONED') ORDER BY t.TABLE_NAME, c.ORDINAL_POSITION
Table_open=1
Table_columns=COLUMN_TEXT
Tablespace_owner=
Tablespace_name=TABLESPACE_NAME
Tablespace_source=
Tablespace_sql=SELECT DISTINCT TABLESPACE_NAME FROM information_schema.FILES WHERE TABLESPACE_NAME IS NOT NULL ORDER BY TABLESPACE_NAME
Tablespace_open=1
Trigger_owner=
Trigger_name=TRIGGER_NAME
Trigger_source=TRIGGER_SOURCE
Trigger_sql=SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE, CONCAT('CREATE TRIGGER `', TRIGGER_NAME, '` ', ACTION_TIMING, ' ', EVENT_MANIPULATION, ' ON `', EVENT_OBJECT_TABLE, '` FOR EACH ROW ', ACTION_STATEMENT) AS TRIGGER_SOURCE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()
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
Procedure_name=ROUTINE_NAME
Procedure_source=ROUTINE_SOURCE
Procedure_sql=SELECT r.ROUTINE_NAME, CONCAT('CREATE PROCEDURE `', r.ROUTINE_NAME, '`(', IFNULL((SELECT GROUP_CONCAT(CONCAT_WS(' ', p.PARAMETER_MODE, CONCAT('`', p.PARAMETER_NAME, '`'), p.DTD_IDENTIFIER) ORDER BY p.ORDINAL_POSITION SEPARATOR ', ') FROM information_schema.PARAMETERS p WHERE p.SPECIFIC_SCHEMA = r.ROUTINE_SCHEMA AND p.SPECIFIC_NAME = r.SPECIFIC_NAME AND p.ROUTINE_TYPE = r.ROUTINE_TYPE AND p.ORDINAL_POSITION > 0), ''), ')', CHAR(10), IFNULL(r.ROUTINE_DEFINITION, '')) AS ROUTINE_SOURCE FROM information_schema.ROUTINES r WHERE r.ROUTINE_TYPE = 'PROCEDURE' AND r.ROUTINE_SCHEMA = DATABASE()
Procedure_open=1
User_owner=
User_name=GRANTEE
User_source=
User_sql=SELECT DISTINCT GRANTEE FROM information_schema.USER_PRIVILEGES ORDER BY GRANTEE
User_open=1
View_owner=
View_name=TABLE_NAME
View_source=VIEW_SOURCE
View_sql=SELECT TABLE_NAME, CONCAT('CREATE OR REPLACE VIEW `', TABLE_NAME, '` AS ', VIEW_DEFINITION) AS VIEW_SOURCE FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE()
View_open=1
index_owner=TABLE_NAME
index_name=INDEX_NAME
index_source=
index_sql=SELECT DISTINCT TABLE_NAME, INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME, INDEX_NAME
index_open=1
Synonym_owner=
Synonym_name=
Synonym_source=
Synonym_sql=
Synonym_open=0
Role_owner=
Role_name=ROLE_NAME
Role_source=
Role_sql=SELECT DISTINCT ROLE_NAME FROM information_schema.APPLICABLE_ROLES ORDER BY ROLE_NAME
Role_open=1
Sequence_owner=
Sequence_name=TABLE_NAME
Sequence_source=
Sequence_sql=SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = 'SEQUENCE' ORDER BY TABLE_NAME
Sequence_open=1
Source_owner=
Source_name=
Source_source=
Source_sql=
Source_open=0
