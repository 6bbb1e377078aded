CREATE OR REPLACE PROCEDURE bump(n IN NUMBER) AS
BEGIN
  UPDATE t SET a = CASE WHEN a > n THEN a ELSE n END;
  COMMIT;
END;
/
create function f() returns int as $body$ begin return 1; end; $body$ language plpgsql;
