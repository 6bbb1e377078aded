select 'it''s; here', "q;uoted", `back;tick`, [br;acket], E'\'';' from t; select $$ a; b $$;
WITH x AS (SELECT 1) DELETE FROM t WHERE (a = 1); update t set a = 1; drop table t